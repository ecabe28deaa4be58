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
#include "emulator/worlds/compositing.h"
#include "emulator/worlds/owned_world.h"
#include "emulator/worlds/sealed_world.h"
#include "simd/lanes.h"
#include "support/world_difference.h"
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

// A source known to be transparent black is not read: the destination alone
// must come out as every mode's plain composite of that source leaves it,
// stale colour in empty pixels cleared, at every row length and offset.
template <typename Pixel>
void expectEmptySourceMatchesPlain(unsigned maxAlpha) {
    Xorshift hash{0xBB67AE85u};
    long mismatches = 0;
    for (const CompositeRowMode mode : {CompositeRowMode{true, false, 200}, CompositeRowMode{false, false, 255},
                                        CompositeRowMode{true, true, 255}, CompositeRowMode{false, true, 0}})
        for (int width : {1, 2, 3, 4, 5, 7, 15, 16, 17, 33, 130})
            for (int offset : {0, 1, 3}) {
                std::vector<Pixel> src(width + offset), dst(width + offset);
                for (Pixel& d : dst) d = destinationPixel<Pixel>(hash, maxAlpha);
                if constexpr (std::is_floating_point_v<decltype(Pixel{}.alpha)>) {
                    // Alpha at or below zero is empty too; NaN and past-white alphas are not.
                    const float odd[] = {-0.0f, -0.25f, __builtin_nanf(""), 1.5f};
                    dst[hash.next() % dst.size()].alpha = odd[hash.next() % 4];
                    dst[hash.next() % dst.size()] = PF_PixelFloat{-0.0f, 0, 0, 0};
                }
                std::vector<Pixel> plain = dst, result = dst;
                compositeRowPlain(src.data() + offset, plain.data() + offset, width, mode);
                compositeRowEmptySource(result.data() + offset, width);
                for (int x = 0; x < width + offset; ++x)
                    if (std::memcmp(&plain[x], &result[x], sizeof(Pixel)) != 0 && ++mismatches <= 5)
                        ADD_FAILURE() << "row of " << width << " at offset " << offset << ": pixel " << x
                                      << " differs";
            }
    EXPECT_EQ(0, mismatches);
}

TEST(EmptySourceComposite, MatchesPlainAtEveryDepth) {
    expectEmptySourceMatchesPlain<PF_Pixel>(PF_MAX_CHAN8);
    expectEmptySourceMatchesPlain<PF_Pixel16>(PF_MAX_CHAN16);
    expectEmptySourceMatchesPlain<PF_PixelFloat>(255);
}

// Through transferRect, over a part of the destination at odd offsets: a sealed
// source, read only where its rows may hold anything but zero bytes, gives the
// bytes of the same source read whole; rows outside the rect stay as they were.
TEST(EmptySourceComposite, ASealedSourceReadWhereItMayShowGivesTheWholeReadsBytes) {
    // Source pixels set: none, a band of rows with shown pixels at odd columns
    // (and one holding colour under zero alpha), and every pixel.
    enum Content { none, band, everything };
    for (PF_PixelFormat format : {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128})
        for (Content content : {none, band, everything}) {
            SCOPED_TRACE(std::to_string(format) + ", content " + std::to_string(content));
            OwnedWorld src = OwnedWorld::create(37, 21, format, true);
            const int bytes = src.pixelSize();
            for (int y = 0; y < src.height(); ++y)
                for (int x = 0; x < src.width(); ++x) {
                    const bool set = content == everything ||
                                     (content == band && y >= 4 && y < 15 && x >= 3 + y % 4 && x < 30 - y % 3 && x % 2);
                    if (!set) continue;
                    unsigned char* p = src.row<unsigned char>(y) + static_cast<std::size_t>(x) * bytes;
                    if (format == PF_PixelFormat_ARGB128) {
                        const float v[4] = {x % 3 ? 0.5f : 0.0f, 0.25f, 0.75f, 1.0f};
                        std::memcpy(p, v, sizeof v);
                    } else {
                        for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(x * 7 + y + i);
                    }
                }
            const SealedWorld sealed(src);
            OwnedWorld read = OwnedWorld::create(41, 23, format, false);
            // Empty pixels holding colour, for the composite to clear, at every depth.
            for (int y = 0; y < read.height(); y += 2)
                for (int x = y % 5; x < read.width(); x += 3)
                    std::memset(read.row<unsigned char>(y) + static_cast<std::size_t>(x) * bytes, 0, bytes / 4);
            OwnedWorld spanned = read.clone();
            const PF_Rect rect{3, 1, 36, 20};
            PF_CompositeMode mode{};
            mode.xfer = content == band ? PF_Xfer_IN_FRONT : PF_Xfer_BEHIND;
            mode.opacity = 254;
            ASSERT_EQ(PF_Err_NONE, transferRect(src.world(), format, &rect, mode, PF_MF_Alpha_STRAIGHT, 5, 2,
                                                read.world(), format, nullptr, nullptr));
            ASSERT_EQ(PF_Err_NONE, transferRect(sealed.world(), format, &rect, mode, PF_MF_Alpha_STRAIGHT, 5, 2,
                                                spanned.world(), format, nullptr, sealed.rowSpans().data()));
            EXPECT_EQ(content == none, sealed.clear());
            EXPECT_EQ(0, std::memcmp(read.world().data, spanned.world().data,
                                     static_cast<std::size_t>(read.world().rowbytes) * read.height()));
        }
}

}  // namespace
}  // namespace emulator::testing
