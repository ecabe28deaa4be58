#include "frames/memory_budget.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/input_error.h"
#include "emulator/layers/layer_geometry.h"

namespace frames {

namespace {

// The module, the libraries, fontconfig's cache and the host's bookkeeping,
// measured at under 16 MB, with room to spare.
constexpr std::uint64_t processBytes = 48ull << 20;
// One effect holds the layer's cached pixels, its input, its output and its
// temporary world; each effect after it also the output of the one before.
constexpr std::uint64_t worldsForOneEffect = 4;
constexpr std::uint64_t worldsForSeveral = 5;
// A later mask of "Mask": "all" also holds the cleared layer it draws on,
// while the diagram it is put over waits.
constexpr std::uint64_t worldsForDiagram = 6;
constexpr std::uint64_t surfacesPerFrame = 3;
constexpr std::uint64_t surfacePixelBytes = 4;  // cairo's ARGB32

std::uint64_t worldPixelBytes(int depth) {
    switch (depth) {
        case 16: return 8;
        case 32: return 16;
        default: return 4;
    }
}

std::optional<std::uint64_t> readNumber(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::uint64_t value = 0;
    if (in >> value) return value;
    return std::nullopt;  // missing, or "max": no limit
}

// The memory control group this process is in (either cgroup version), with
// the names of its limit and usage files.
struct MemoryGroup {
    std::filesystem::path root;   // where the hierarchy is mounted
    std::filesystem::path group;  // this process's group within it
    const char* limitFile;
    const char* usageFile;
};

std::optional<MemoryGroup> memoryGroup() {
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::filesystem::path group = std::filesystem::path(line.substr(second + 1)).relative_path();
        if (("," + controllers + ",").find(",memory,") != std::string::npos)
            return MemoryGroup{"/sys/fs/cgroup/memory", group, "memory.limit_in_bytes", "memory.usage_in_bytes"};
        if (controllers.empty() && std::filesystem::exists("/sys/fs/cgroup/cgroup.controllers"))
            return MemoryGroup{"/sys/fs/cgroup", group, "memory.max", "memory.current"};
    }
    return std::nullopt;
}

// The smallest limit of the group or of any group above it (a container may
// show its own group as the root).
std::optional<std::uint64_t> controlGroupLimit(const MemoryGroup& g) {
    std::optional<std::uint64_t> lowest;
    for (std::filesystem::path group = g.group;; group = group.parent_path()) {
        if (const auto limit = readNumber(g.root / group / g.limitFile)) lowest = std::min(lowest.value_or(*limit), *limit);
        if (group.empty()) break;
    }
    return lowest;
}

std::uint64_t controlGroupUsage(const MemoryGroup& g) {
    for (std::filesystem::path group = g.group;; group = group.parent_path()) {
        if (const auto usage = readNumber(g.root / group / g.usageFile)) return *usage;
        if (group.empty()) return 0;
    }
}

// A field of /proc/meminfo, in bytes.
std::optional<std::uint64_t> memInfo(const std::string& field) {
    std::ifstream in("/proc/meminfo");
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
        std::istringstream value(line.substr(field.size() + 1));
        std::uint64_t kilobytes = 0;
        if (value >> kilobytes) return kilobytes * 1024;
    }
    return std::nullopt;
}

std::uint64_t physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    return memInfo("MemTotal").value_or(0);
}

// The decoded footage of an image layer, which the command and every worker hold.
std::uint64_t layerBytes(const scene::Scene& scene) {
    // Beside the placed layer, the footage's frame as decoded.
    return (scene.layer ? static_cast<std::uint64_t>(scene.layer->image.rgba.size()) : 0) +
           (scene.footage ? scene.footage->extraBytes() : 0);
}

// Pixels of a frame at the scene's reduced size.
std::uint64_t framePixels(const scene::Scene& scene) {
    const PF_RationalScale x{1, static_cast<A_u_long>(scene.downsampleX)};
    const PF_RationalScale y{1, static_cast<A_u_long>(scene.downsampleY)};
    return static_cast<std::uint64_t>(emulator::downsampledSize(scene.width, x)) *
           static_cast<std::uint64_t>(emulator::downsampledSize(scene.height, y));
}

std::uint64_t worldsPerFrame(const scene::Scene& scene) {
    for (const scene::EffectSettings& effect : scene.effects)
        if (effect.allMask > 1) return worldsForDiagram;
    return scene.effects.size() > 1 ? worldsForSeveral : worldsForOneEffect;
}

}  // namespace

std::uint64_t bytesPerFrame(const scene::Scene& scene) {
    return processBytes + layerBytes(scene) +
           framePixels(scene) * (worldsPerFrame(scene) * worldPixelBytes(scene.depth) + surfacesPerFrame * surfacePixelBytes);
}

std::uint64_t frameBlockBytes(const scene::Scene& scene, std::uint64_t largest) {
    const std::uint64_t pixels = framePixels(scene), world = pixels * worldPixelBytes(scene.depth),
                        surface = pixels * surfacePixelBytes;
    return (world <= largest ? worldsPerFrame(scene) * world : 0) + (surface <= largest ? surfacesPerFrame * surface : 0);
}

std::uint64_t bytesForRender(const scene::Scene& scene, int workers) {
    return processBytes + layerBytes(scene) + static_cast<std::uint64_t>(std::max(1, workers)) * bytesPerFrame(scene);
}

namespace {

// The memory a render on this machine may use at most: its physical memory,
// or less where this process's control group is limited.
std::uint64_t machineMemoryBytes() {
    const std::uint64_t physical = physicalMemory();
    const auto group = memoryGroup();
    const auto limit = group ? controlGroupLimit(*group) : std::nullopt;
    return limit ? std::min(physical, *limit) : physical;
}

// What may be used now: the memory not in use, within the same limits.
std::uint64_t availableMemoryBytes() {
    std::uint64_t available = memInfo("MemAvailable").value_or(physicalMemory());
    const auto group = memoryGroup();
    if (const auto limit = group ? controlGroupLimit(*group) : std::nullopt) {
        const std::uint64_t used = controlGroupUsage(*group);
        available = std::min(available, *limit > used ? *limit - used : 0);
    }
    return available;
}

}  // namespace

MemoryLimit memoryLimit(const std::string& option) {
    if (option.empty()) return {machineMemoryBytes(), availableMemoryBytes(), "this machine has"};
    const auto bytes = parseMemorySize(option);
    if (!bytes) throw platform::InputError("--memory " + option + ": not a size; expected bytes or a size such as 512M or 8G");
    return {*bytes, *bytes, "--memory allows"};
}

void requireRoomForFrame(const scene::Scene& scene, const MemoryLimit& limit, std::uint64_t encoder) {
    const std::uint64_t needed = bytesPerFrame(scene) + encoder;
    if (needed <= limit.total) return;
    throw platform::InputError(scene.label + ": a " + std::to_string(scene.width) + " x " + std::to_string(scene.height) +
                     " frame at " + std::to_string(scene.depth) + " bits per channel needs about " +
                     memoryText(needed) + " of memory to render" + (encoder ? " and encode" : "") + ", and " +
                     limit.given + " " + memoryText(limit.total) + "; render it smaller, at a lower depth or downsampled");
}

std::uint64_t encoderBytes(const scene::Scene& scene, const std::string& format, std::size_t parts) {
    if (parts == 0) return 0;
    // Peaks of one ffmpeg fed 1080p frames, in frames of 8-bit RGBA: ProRes
    // with its four threads about 30, VP9 on four threads without a look
    // ahead about 49, H.264 on four with its look ahead about 64, the GIF
    // with a palette per frame about 22; ffmpeg itself some 40 MB.
    const std::uint64_t held = format == "mov" ? 32 : format == "gif" ? 24 : format == "webm" ? 52 : 68;
    return static_cast<std::uint64_t>(parts) * (processBytes + held * framePixels(scene) * 4);
}

std::size_t partsThatFit(const scene::Scene& scene, const std::string& format, std::size_t parts,
                         std::uint64_t available) {
    std::size_t fit = parts;
    while (fit > 1 && encoderBytes(scene, format, fit) > available / 2) --fit;
    return fit;
}

MemoryLimit setAside(const MemoryLimit& limit, std::uint64_t bytes) {
    MemoryLimit left = limit;
    left.total = limit.total > bytes ? limit.total - bytes : 0;
    left.available = limit.available > bytes ? limit.available - bytes : 0;
    return left;
}

std::uint64_t rawFrameBytes(const scene::Scene& scene) { return framePixels(scene) * (scene.depth == 8 ? 4 : 8); }

std::size_t framesAhead(const scene::Scene& scene, int workers, std::uint64_t available) {
    const std::uint64_t rendering = bytesForRender(scene, workers);
    const std::uint64_t room = available > rendering ? available - rendering : 0;
    const std::uint64_t fit = room / std::max<std::uint64_t>(1, rawFrameBytes(scene));
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(fit, 1, 2 * static_cast<std::uint64_t>(std::max(1, workers))));
}

int defaultWorkers(const scene::Scene& scene, long frames, std::uint64_t available, unsigned cores) {
    const std::uint64_t command = bytesForRender(scene, 1) - bytesPerFrame(scene);
    const std::uint64_t fit = available > command ? (available - command) / bytesPerFrame(scene) : 0;
    const std::uint64_t most =
        std::min<std::uint64_t>({std::max(1u, cores), static_cast<std::uint64_t>(std::max(1L, frames)), fit});
    return static_cast<int>(std::max<std::uint64_t>(1, most));
}

std::string memoryText(std::uint64_t bytes) {
    char text[32];
    const double mb = static_cast<double>(bytes) / (1 << 20);
    if (mb < 1000)
        std::snprintf(text, sizeof text, "%.0f MB", std::max(1.0, std::ceil(mb)));
    else
        std::snprintf(text, sizeof text, "%.1f GB", mb / 1024);
    return text;
}

std::optional<std::uint64_t> parseMemorySize(const std::string& text) {
    std::size_t end = 0;
    double value = 0;
    try {
        value = std::stod(text, &end);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::string unit = text.substr(end);
    std::transform(unit.begin(), unit.end(), unit.begin(), [](unsigned char c) { return std::toupper(c); });
    if (unit.size() == 2 && unit[1] == 'B') unit.pop_back();
    double scale = 1;
    if (unit == "K") scale = 1ull << 10;
    else if (unit == "M") scale = 1ull << 20;
    else if (unit == "G") scale = 1ull << 30;
    else if (unit == "T") scale = 1ull << 40;
    else if (!unit.empty()) return std::nullopt;
    const double bytes = value * scale;
    if (!(bytes >= 1 && bytes < 1.8e19) || text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    return static_cast<std::uint64_t>(bytes);
}

}  // namespace frames
