#include "frames/first_frame_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace frames {
namespace {

#ifdef MADV_POPULATE_WRITE
constexpr int populateWrite = MADV_POPULATE_WRITE;
#else
constexpr int populateWrite = 23;  // Linux 5.14's value, for older headers
#endif

// Under the limit with room for the allocator's own bookkeeping.
constexpr std::size_t blockBytes = heapBlockLimit - (std::size_t(1) << 20);

std::size_t pageBytes() {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

// Writes to every page of [begin, end); what the bytes hold does not matter.
void touchPages(unsigned char* begin, unsigned char* end, std::size_t page) {
    for (volatile unsigned char* p = begin; p < end; p += page) *p = 0;
}

// Faults in every page of [begin, end) as writable. The kernel does it for the
// whole range in one call where it can, without a trap per page: with every
// worker starting at once, those traps are a good part of their start-up. Older
// kernels refuse the call, and the pages are written one by one instead.
void faultInPages(unsigned char* begin, unsigned char* end, std::size_t page) {
    const auto at = reinterpret_cast<std::uintptr_t>(begin), stop = reinterpret_cast<std::uintptr_t>(end);
    const std::uintptr_t first = (at + page - 1) / page * page, last = stop / page * page;
    if (first < last && ::madvise(reinterpret_cast<void*>(first), last - first, populateWrite) == 0) {
        touchPages(begin, reinterpret_cast<unsigned char*>(first), page);
        if (last < stop) *reinterpret_cast<volatile unsigned char*>(last) = 0;
        return;
    }
    touchPages(begin, end, page);
}

}  // namespace

void keepFrameBlocksInHeap() {
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(heapBlockLimit));
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    // One heap for every thread: else each thread that compresses bands would
    // keep its buffers in a heap of its own, adding to the peak, where they
    // are few and short-lived and can share.
    mallopt(M_ARENA_MAX, 1);
}

namespace {

// Asks for huge pages over the whole 2 MB pages of [begin, begin + size).
void adviseHugePages(void* begin, std::size_t size) {
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const auto at = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (at + huge - 1) / huge * huge, last = (at + size) / huge * huge;
    if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

FirstFrameMemory::FirstFrameMemory(std::size_t bytes, int threads, bool hugePages) {
    for (std::size_t left = bytes; left > 0;) {
        const std::size_t size = std::min(left, blockBytes);
        void* block = std::malloc(size);
        if (!block) break;  // the frame will find out for itself
        if (hugePages) adviseHugePages(block, size);
        blocks_.push_back(block);
        bytes_ += size;
        left -= size;
    }
    if (blocks_.empty()) return;
    // Slices of whole blocks, one per thread: each fault clears its page in
    // its own thread instead of all of them in the frame's.
    const std::size_t page = pageBytes();
    const int count = std::max(1, std::min(threads, static_cast<int>(blocks_.size() * 4)));
    const std::size_t sliceBlocks = 4;  // quarters of blocks make enough slices to spread
    std::vector<std::pair<unsigned char*, unsigned char*>> slices;
    for (std::size_t i = 0, left = bytes_; i < blocks_.size(); ++i) {
        unsigned char* at = static_cast<unsigned char*>(blocks_[i]);
        const std::size_t size = std::min(left, blockBytes), step = (size + sliceBlocks - 1) / sliceBlocks;
        for (std::size_t done = 0; done < size; done += step)
            slices.push_back({at + done, at + std::min(size, done + step)});
        left -= size;
    }
    try {
        for (int t = 0; t < count; ++t)
            touching_.emplace_back([t, count, page, slices] {
                for (std::size_t s = static_cast<std::size_t>(t); s < slices.size(); s += static_cast<std::size_t>(count))
                    faultInPages(slices[s].first, slices[s].second, page);
            });
    } catch (const std::system_error&) {
        // Fewer threads: pages left untouched fault in when the frame first writes them.
    }
}

void FirstFrameMemory::release() {
    for (std::thread& t : touching_) t.join();
    touching_.clear();
    // The last block taken first, so each joins the free heap above it.
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) std::free(*it);
    blocks_.clear();
}

}  // namespace frames
