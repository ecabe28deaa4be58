// A worker's allocator set up for frames: blocks up to the size of a frame's
// worlds and surfaces stay in the heap when freed, so each frame after the
// first reuses the pages of the one before instead of faulting in fresh ones;
// and the heap the first frame needs is faulted in at start-up, by several
// threads at once, while the worker loads its scene and module.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

namespace cli {

// Blocks up to this size come from the heap and stay there once freed; the
// allocator takes no larger limit.
constexpr std::size_t heapBlockLimit = std::size_t(32) << 20;

// Keeps freed blocks up to heapBlockLimit in this process's heap from now on,
// one heap for all its threads. Call it before the process starts threads.
void keepFrameBlocksInHeap();

class FrameMemory {
public:
    // Takes `bytes` of heap on this thread (as blocks under heapBlockLimit)
    // and starts `threads` threads that write to every page of it.
    FrameMemory(std::size_t bytes, int threads);
    // Waits for the threads and gives the blocks back to the heap, every page
    // faulted in, for this thread's allocations to reuse.
    void release();
    ~FrameMemory() { release(); }
    FrameMemory(const FrameMemory&) = delete;
    FrameMemory& operator=(const FrameMemory&) = delete;

    // The bytes taken (none where memory ran out).
    std::size_t bytes() const { return bytes_; }

private:
    std::vector<void*> blocks_;
    std::vector<std::thread> touching_;
    std::size_t bytes_ = 0;
};

}  // namespace cli
