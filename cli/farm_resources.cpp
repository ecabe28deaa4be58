#include "cli/farm_resources.h"

#include <algorithm>

namespace cli {

namespace {

constexpr long long mebibyte = 1024 * 1024;

// What one rendering process holds at once: the host's worlds at the scene's
// depth (input, output, the effect's temporary world) and the effect's three
// drawing surfaces, over the loaded module, fonts and the process itself.
long long renderProcessBytes(const Scene& scene) {
    const long long pixels = static_cast<long long>(scene.width) * scene.height;
    const long long worldPixelBytes = scene.depth == 32 ? 16 : scene.depth == 16 ? 8 : 4;
    constexpr long long processBase = 96 * mebibyte;
    return processBase + pixels * (3 * worldPixelBytes + 3 * 4);
}

}  // namespace

TaskResources taskResources(const Scene& scene, int cpus) {
    TaskResources resources;
    resources.cpus = std::max(1, cpus);
    // With several workers the parent only hands out frames; it is a process
    // with the module loaded all the same.
    const long long processes = resources.cpus == 1 ? 1 : resources.cpus + 1;
    const long long bytes = processes * renderProcessBytes(scene);
    resources.memoryMiB = static_cast<long>((bytes + mebibyte - 1) / mebibyte);
    return resources;
}

}  // namespace cli
