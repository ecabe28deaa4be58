#include "emulator/frame_memory.h"

#include <malloc.h>

#include <mutex>

namespace emulator {

void keepFrameMemoryInProcess() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A block above the mapping threshold (at most 32 MB, under a float world
        // of 1080p) is unmapped when freed: every frame would fault in its pages
        // again. Served from the heap instead, and the heap's top kept rather than
        // trimmed, a frame's blocks are there for the next one. Only from the second
        // frame on: a process that renders one frame keeps its first frame's peak.
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    });
}

}  // namespace emulator
