// A worker's frame memory: the blocks faulted in at start-up go back to the
// heap whole, and a frame's blocks then come from them without a page fault.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "frames/first_frame_memory.h"

namespace cli::testing {
namespace {

long minorFaults() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

constexpr std::size_t megabyte = std::size_t(1) << 20;

TEST(FirstFrameMemory, AFrameAfterItReusesItsPagesWithoutFaults) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps its own heap";
#endif
    frames::keepFrameBlocksInHeap();
    const std::size_t taken = [] {
        frames::FirstFrameMemory memory(96 * megabyte, 4);  // several blocks, more slices than threads
        return memory.bytes();
    }();
    EXPECT_EQ(taken, 96 * megabyte);
    EXPECT_GE(mallinfo2().fordblks, 96 * megabyte) << "the blocks went back to the system";

    // A frame's worlds and surfaces, as large as a 1080p 8-bit frame's, written whole.
    const std::size_t mmappedBefore = mallinfo2().hblkhd;
    const long faultsBefore = minorFaults();
    std::vector<void*> frame;
    for (int i = 0; i < 7; ++i) {
        frame.push_back(std::malloc(1920 * 1080 * 4));
        std::memset(frame.back(), 0x5A, 1920 * 1080 * 4);
    }
    const long faults = minorFaults() - faultsBefore;
    EXPECT_EQ(mallinfo2().hblkhd, mmappedBefore) << "a frame block was mapped afresh";
    // 56 MB in fresh 4 KB pages would fault some 14000 times.
    EXPECT_LT(faults, 200) << faults << " page faults";
    for (void* block : frame) std::free(block);
}

TEST(FirstFrameMemory, NothingAskedNothingTaken) {
    frames::FirstFrameMemory memory(0, 8);
    EXPECT_EQ(memory.bytes(), 0u);
    memory.release();
    memory.release();  // and again, as the destructor does
}

}  // namespace
}  // namespace cli::testing
