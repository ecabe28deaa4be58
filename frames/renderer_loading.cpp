#include "frames/renderer_loading.h"

#include <utility>

#include "emulator/usable_cpus.h"
#include "frames/first_frame_memory.h"
#include "frames/memory_budget.h"

namespace frames {

namespace {

// Threads to fault in the first frame's memory: as many as the host iterates
// with, which are idle until the frame starts.
int helperThreads(const RenderJob& job) {
    if (job.iterationThreads > 0) return job.iterationThreads;
    return emulator::usableCpus();
}

}  // namespace

std::unique_ptr<FrameRenderer> loadRenderer(const RenderJob& job, scene::Scene scene, bool hugePages) {
    keepFrameBlocksInHeap();
    FirstFrameMemory memory(frameBlockBytes(scene, heapBlockLimit - (std::size_t(1) << 20)), helperThreads(job),
                            hugePages);
    return std::make_unique<FrameRenderer>(job, std::move(scene));
}

}  // namespace frames
