#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "emulator/worlds/compositing.h"
#include "emulator/worlds/owned_world.h"
#include "emulator/worlds/streaming_stores.h"
#include "world_test_support.h"

namespace emulator::testing {
namespace {

std::vector<unsigned char> pattern(std::size_t bytes, unsigned seed) {
    std::vector<unsigned char> v(bytes);
    std::uint32_t s = seed | 1u;
    for (unsigned char& b : v) {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        b = static_cast<unsigned char>(s | 1u);  // never zero, so a stray clear shows
    }
    return v;
}

struct Span {
    std::size_t offset;  // from a 64-byte boundary
    std::size_t bytes;
};

// Heads and tails off the cache line, blocks shorter than a line, and a frame-sized one.
const Span spans[] = {{0, 0},  {0, 1},     {3, 5},    {63, 1},   {1, 64},  {0, 64},
                      {17, 200}, {32, 4096}, {5, 4109}, {0, (1u << 20) + 7}, {41, (1u << 20) + 29}};
constexpr std::size_t guard = 256;

// The index `offset` bytes past the first 64-byte boundary after the guard of `v`.
std::size_t placed(const std::vector<unsigned char>& v, std::size_t offset) {
    const auto base = reinterpret_cast<std::uintptr_t>(v.data() + guard);
    return guard + (64 - base % 64) % 64 + offset;
}

TEST(StreamingStores, ZeroLeavesWhatMemsetLeaves) {
    for (const Span& s : spans) {
        SCOPED_TRACE(std::to_string(s.offset) + "+" + std::to_string(s.bytes));
        std::vector<unsigned char> plain = pattern(s.bytes + 2 * guard + 64, 7), streamed = plain;
        const std::size_t at = placed(streamed, s.offset);
        std::memset(plain.data() + at, 0, s.bytes);
        streamZero(streamed.data() + at, s.bytes);
        EXPECT_EQ(plain, streamed);
    }
}

TEST(StreamingStores, CopyLeavesWhatMemcpyLeaves) {
    for (const Span& s : spans)
        for (std::size_t sourceShift : {0, 9}) {  // the source on and off the destination's alignment
            SCOPED_TRACE(std::to_string(s.offset) + "+" + std::to_string(s.bytes) + " source shift " +
                         std::to_string(sourceShift));
            const std::vector<unsigned char> source = pattern(s.bytes + 64, 11);
            std::vector<unsigned char> plain = pattern(s.bytes + 2 * guard + 64, 5), streamed = plain;
            const std::size_t at = placed(streamed, s.offset);
            std::memcpy(plain.data() + at, source.data() + sourceShift, s.bytes);
            streamCopy(streamed.data() + at, source.data() + sourceShift, s.bytes);
            EXPECT_EQ(plain, streamed);
        }
}

// Over a megabyte at every depth: the host clears and fills these with streamed stores.
constexpr int frameWidth = 1030, frameHeight = 300;

std::vector<unsigned char> rowPadding(const OwnedWorld& w) {
    std::vector<unsigned char> padding;
    const auto* base = static_cast<const unsigned char*>(static_cast<const void*>(w.world().data));
    const std::size_t tight = static_cast<std::size_t>(w.width()) * w.pixelSize();
    for (int y = 0; y < w.height(); ++y)
        padding.insert(padding.end(), base + y * w.world().rowbytes + tight, base + (y + 1) * w.world().rowbytes);
    return padding;
}

TEST(StreamingStores, FrameSizedWorldsClearAndFillEveryPixelAndNoPadding) {
    for (PF_PixelFormat format : allFormats) {
        SCOPED_TRACE(depthName(format));
        OwnedWorld noisy = OwnedWorld::create(frameWidth, frameHeight, format, false);
        OwnedWorld cleared = OwnedWorld::create(frameWidth, frameHeight, format, true);
        bool everyPixelNoisy = true, everyPixelClear = true;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x) {
                const Argb n = pixelAt(noisy, x, y), c = pixelAt(cleared, x, y);
                everyPixelNoisy = everyPixelNoisy && n.a > 0 && n.r > 0;
                everyPixelClear = everyPixelClear && c.a == 0 && c.r == 0 && c.g == 0 && c.b == 0;
            }
        EXPECT_TRUE(everyPixelNoisy);
        EXPECT_TRUE(everyPixelClear);
        for (unsigned char b : rowPadding(cleared)) ASSERT_NE(0, b) << "a cleared world's padding holds noise";

        // The whole-world fill clears what the cleared world holds and leaves the padding as it was.
        const std::vector<unsigned char> paddingBefore = rowPadding(noisy);
        fillWorld(noisy.world(), format, nullptr, nullptr);
        EXPECT_EQ(0.0, maxDifference(noisy, cleared));
        EXPECT_EQ(paddingBefore, rowPadding(noisy));
    }
}

}  // namespace
}  // namespace emulator::testing
