// What one task of a farm render asks the scheduler for: CPUs for its worker
// processes and the memory they need together at the scene's size.
#pragma once

#include "scene/scene.h"

namespace cli {

struct TaskResources {
    int cpus = 1;
    long memoryMiB = 0;
};

// The most CPUs a task asks for unless told: past this a shard is better split further.
constexpr int maxTaskCpus = 4;
// The most CPUs a task can be given (--cpus).
constexpr int maxCpusPerTask = 1024;

// `cpus` worker processes, each with the scene's frame in memory.
TaskResources taskResources(const scene::Scene& scene, int cpus);

}  // namespace cli
