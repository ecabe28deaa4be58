// A worker's first frame, set up before it starts: blocks up to the size of a
// frame's worlds and surfaces stay in the heap when freed (the host keeps them
// so from its first frame on; this covers the first frame itself), and the heap
// that frame needs is faulted in at start-up, by several threads at once, while
// the worker loads its scene and module.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

namespace frames {

// Blocks up to this size come from the heap and stay there once freed; the
// allocator takes no larger limit.
constexpr std::size_t heapBlockLimit = std::size_t(32) << 20;

// Keeps freed blocks up to heapBlockLimit in this process's heap from now on,
// one heap for all its threads. Call it before the process starts threads.
void keepFrameBlocksInHeap();

class FirstFrameMemory {
public:
    // Takes `bytes` of heap on this thread (as blocks under heapBlockLimit)
    // and starts `threads` threads that write to every page of it; with
    // `hugePages`, asks for them in 2 MB pages.
    FirstFrameMemory(std::size_t bytes, int threads, bool hugePages = false);
    // Waits for the threads and gives the blocks back to the heap, every page
    // faulted in, for this thread's allocations to reuse.
    void release();
    ~FirstFrameMemory() { release(); }
    FirstFrameMemory(const FirstFrameMemory&) = delete;
    FirstFrameMemory& operator=(const FirstFrameMemory&) = delete;

    // The bytes taken (none where memory ran out).
    std::size_t bytes() const { return bytes_; }

private:
    std::vector<void*> blocks_;
    std::vector<std::thread> touching_;
    std::size_t bytes_ = 0;
};

}  // namespace frames
