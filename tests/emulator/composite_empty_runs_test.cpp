// The lane composites skip a run of empty source pixels a group of blocks (or,
// in float, a block) at a time. Rows of empty runs of every length and offset, with a few shown pixels
// between them, over destinations that mix empty pixels holding stale colour,
// cleared pixels and covered ones, must give the plain path's bytes exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "emulator/worlds/composite_rows.h"
#include "simd/lanes.h"
#include "support/xorshift.h"

namespace emulator::testing {
namespace {

template <typename Pixel>
using RowFunction = void (*)(const Pixel*, Pixel*, int, const CompositeRowMode&);

// A channel value from 0 to maxAlpha; in float, from 0 to 1 in steps of 1/255.
template <typename C>
C channel(std::uint32_t v, unsigned maxAlpha) {
    if constexpr (std::is_floating_point_v<C>)
        return C(v % 256) / 255.0f;
    else
        return C(v % (maxAlpha + 1));
}

// A destination pixel: empty with stale colour, all zero, or covered.
template <typename Pixel>
Pixel destinationPixel(Xorshift& h, unsigned maxAlpha) {
    using C = decltype(Pixel{}.alpha);
    const std::uint32_t kind = h.next() % 4;
    if (kind == 0) return Pixel{};
    const C alpha = kind == 1 ? C(0) : channel<C>(1 + h.next() % maxAlpha, maxAlpha);
    return Pixel{alpha, channel<C>(h.next(), maxAlpha), channel<C>(h.next(), maxAlpha), channel<C>(h.next(), maxAlpha)};
}

// Rows of `width` pixels, each empty but for one shown pixel at `shown` (or none
// when shown == width), and colour left in the empty source pixels.
template <typename Pixel>
void expectEmptyRunsMatchPlain(RowFunction<Pixel> fast, unsigned maxAlpha) {
    using C = decltype(Pixel{}.alpha);
    Xorshift hash{0x6A09E667u};
    long mismatches = 0;
    for (const CompositeRowMode mode : {CompositeRowMode{true, false, 200}, CompositeRowMode{false, false, 255},
                                        CompositeRowMode{true, false, 255}})
        for (int width : {1, 15, 16, 31, 32, 33, 47, 64, 97, 130})
            for (int shown = 0; shown <= width; ++shown) {
                std::vector<Pixel> src(width), dst(width);
                for (int x = 0; x < width; ++x) {
                    src[x] = Pixel{C(0), channel<C>(hash.next(), maxAlpha), channel<C>(hash.next(), maxAlpha),
                                   channel<C>(hash.next(), maxAlpha)};
                    // Float alpha below zero also hides the source, though its bits are not all zero.
                    if constexpr (std::is_floating_point_v<C>)
                        if (hash.next() % 8 == 0) src[x].alpha = -0.0f;
                    dst[x] = destinationPixel<Pixel>(hash, maxAlpha);
                }
                if (shown < width) src[shown].alpha = channel<C>(1 + hash.next() % maxAlpha, maxAlpha);
                std::vector<Pixel> plain = dst, result = dst;
                compositeRowPlain(src.data(), plain.data(), width, mode);
                fast(src.data(), result.data(), width, mode);
                for (int x = 0; x < width; ++x)
                    if (std::memcmp(&plain[x], &result[x], sizeof(Pixel)) != 0 && ++mismatches <= 5)
                        ADD_FAILURE() << "row of " << width << ", shown pixel at " << shown << ": pixel " << x
                                      << " differs (opacity " << int(mode.opacity) << ")";
            }
    EXPECT_EQ(0, mismatches);
}

TEST(LaneCompositeEmptyRuns, NarrowLanesMatchPlainIn8Bits) {
    expectEmptyRunsMatchPlain<PF_Pixel>(compositeRowNarrowLanes, PF_MAX_CHAN8);
}

TEST(LaneCompositeEmptyRuns, NarrowLanesMatchPlainInFloat) {
    expectEmptyRunsMatchPlain<PF_PixelFloat>(compositeRowNarrowLanes, 255);
}

TEST(LaneCompositeEmptyRuns, WideLanesMatchPlainAtEveryDepth) {
    if (!lanes::wideLanesRun()) GTEST_SKIP() << "no wide lanes on this processor";
    expectEmptyRunsMatchPlain<PF_Pixel>(compositeRowWideLanes, PF_MAX_CHAN8);
    expectEmptyRunsMatchPlain<PF_Pixel16>(compositeRowWideLanes, PF_MAX_CHAN16);
    expectEmptyRunsMatchPlain<PF_PixelFloat>(compositeRowWideLanes, 255);
}

}  // namespace
}  // namespace emulator::testing
