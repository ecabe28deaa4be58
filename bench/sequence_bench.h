// A sequence as users render it: the 1,000-vertex 1920 x 1080 full diagram,
// the same picture in every frame, through the knotwisp command on all cores.
#pragma once

#include <utility>
#include <vector>

namespace bench {

constexpr int sequenceFrames = 120;

// Frames each worker (or floor process) renders in the scaling figure, and then
// twice as many: one alone and `cores` together, each started once for them.
constexpr int scalingFramesPerWorker = 8;
constexpr int floorFramesPerProcess = 24;

// The explicit --jobs x --threads settings the default is held against.
std::vector<std::pair<int, int>> settingsGrid(int cores);

// The body of `knotwisp_bench --draw-floor FRAMES`: the diagram's bare cairo
// calls on a fresh surface, FRAMES times, as a process of its own.
int drawFloorFrames(int frames);

}  // namespace bench
