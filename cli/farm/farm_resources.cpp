#include "cli/farm/farm_resources.h"

#include <algorithm>

#include "frames/memory_budget.h"

namespace cli {

TaskResources taskResources(const scene::Scene& scene, int cpus) {
    TaskResources resources;
    resources.cpus = std::max(1, cpus);
    constexpr std::uint64_t mebibyte = 1 << 20;
    const std::uint64_t bytes = frames::bytesForRender(scene, resources.cpus);
    resources.memoryMiB = static_cast<long>((bytes + mebibyte - 1) / mebibyte);
    return resources;
}

}  // namespace cli
