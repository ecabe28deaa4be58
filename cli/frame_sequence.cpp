#include "cli/frame_sequence.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "platform/input_error.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

struct NumberedFile {
    std::string name, extension;
    long frame = 0;
};

// "shot_0042.png": the name, the number (four digits or more) and the extension.
bool parseFrameFile(const std::string& file, NumberedFile& out) {
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos) return false;
    out.extension = file.substr(dot + 1);
    if (out.extension != "png" && out.extension != "exr") return false;
    const std::size_t underscore = file.rfind('_', dot);
    if (underscore == std::string::npos || underscore == 0 || file[0] == '.') return false;
    const std::string digits = file.substr(underscore + 1, dot - underscore - 1);
    if (digits.size() < 4 || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
    if (digits.size() > 4 && digits[0] == '0') return false;
    out.name = file.substr(0, underscore);
    out.frame = std::stol(digits);
    return true;
}

bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void findMissing(const std::string& dir, FrameSequence& sequence) {
    for (long frame = sequence.frames.first; frame <= sequence.frames.last; ++frame)
        if (!isFile((fs::path(dir) / sequence.file(frame)).string())) sequence.missing.push_back(frame);
}

}  // namespace

std::string FrameSequence::file(long frame) const {
    char number[32];
    std::snprintf(number, sizeof number, "%04ld", frame);
    return name + "_" + number + "." + extension;
}

FrameSequence knownFrameSequence(const std::string& dir, const std::string& name, const std::string& extension,
                                 const scene::FrameRange& frames) {
    FrameSequence sequence{name, extension, frames, {}};
    findMissing(dir, sequence);
    return sequence;
}

FrameSequence findFrameSequence(const std::string& dir, const std::string& name, const std::string& frames) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw platform::InputError(dir + ": not a folder of frames");
    // Each name, with its type and the lowest and highest frame numbered so.
    std::map<std::pair<std::string, std::string>, scene::FrameRange> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        NumberedFile file;
        if (!parseFrameFile(it->path().filename().string(), file)) continue;
        if (!name.empty() && file.name != name) continue;
        const auto key = std::make_pair(file.name, file.extension);
        const auto at = found.find(key);
        if (at == found.end()) found.emplace(key, scene::FrameRange{file.frame, file.frame});
        else at->second = {std::min(at->second.first, file.frame), std::max(at->second.last, file.frame)};
    }
    if (ec) throw platform::InputError(dir + ": cannot list its files: " + ec.message());
    if (found.empty())
        throw platform::InputError(dir + ": no frames " + (name.empty() ? "" : "named " + name + "_ ") +
                                   "(NAME_0000.png ...) in it");
    if (found.size() > 1) {
        std::string names;
        for (const auto& [key, range] : found) names += (names.empty() ? "" : ", ") + key.first + "_*." + key.second;
        throw platform::InputError(dir + ": frames of more than one sequence (" + names +
                                   "); choose one with --name" + (name.empty() ? "" : " and one type"));
    }
    FrameSequence sequence{found.begin()->first.first, found.begin()->first.second, found.begin()->second, {}};
    if (!frames.empty()) sequence.frames = scene::parseFrameRange(frames);
    findMissing(dir, sequence);
    return sequence;
}

}  // namespace cli
