// The float straight-colour composite four or eight pixels at a time: the plain path's
// own float operations in the same order, each lane choosing what the plain
// path's branches choose, so every result has the same bits.
#include <algorithm>

#include "emulator/worlds/composite_rows.h"
#include "simd/lanes.h"

namespace emulator {
namespace {

// Pixels (alpha, red, green, blue each) to one vector per channel, and back.
// The order of pixels within the channel vectors does not matter, so long as
// storing puts each back where it was loaded from.
template <typename F32>
struct Channels {
    F32 alpha, red, green, blue;
};

// Four pixels, one per vector, to four channels of four pixels; its own inverse.
[[gnu::always_inline]] inline Channels<lanes::Narrow::F32> transpose(lanes::Narrow::F32 p0, lanes::Narrow::F32 p1, lanes::Narrow::F32 p2,
                                              lanes::Narrow::F32 p3) {
    const auto t0 = __builtin_shufflevector(p0, p1, 0, 4, 1, 5), t1 = __builtin_shufflevector(p2, p3, 0, 4, 1, 5);
    const auto t2 = __builtin_shufflevector(p0, p1, 2, 6, 3, 7), t3 = __builtin_shufflevector(p2, p3, 2, 6, 3, 7);
    return {__builtin_shufflevector(t0, t1, 0, 1, 4, 5), __builtin_shufflevector(t0, t1, 2, 3, 6, 7),
            __builtin_shufflevector(t2, t3, 0, 1, 4, 5), __builtin_shufflevector(t2, t3, 2, 3, 6, 7)};
}
[[gnu::always_inline]] inline Channels<lanes::Narrow::F32> fromPixels(lanes::Narrow::F32 p0, lanes::Narrow::F32 p1, lanes::Narrow::F32 p2,
                                               lanes::Narrow::F32 p3) {
    return transpose(p0, p1, p2, p3);
}
[[gnu::always_inline]] inline Channels<lanes::Narrow::F32> toPixels(const Channels<lanes::Narrow::F32>& c) {
    return transpose(c.alpha, c.red, c.green, c.blue);
}

// Eight pixels, two per vector, to four channels of eight, each step within
// 128-bit halves (pixels 0 2 4 6 | 1 3 5 7); toPixels undoes it.
[[gnu::always_inline]] inline Channels<lanes::Wide::F32> fromPixels(lanes::Wide::F32 p01, lanes::Wide::F32 p23, lanes::Wide::F32 p45,
                                             lanes::Wide::F32 p67) {
    const auto low = __builtin_shufflevector(p01, p23, 0, 8, 1, 9, 4, 12, 5, 13);
    const auto high = __builtin_shufflevector(p01, p23, 2, 10, 3, 11, 6, 14, 7, 15);
    const auto low2 = __builtin_shufflevector(p45, p67, 0, 8, 1, 9, 4, 12, 5, 13);
    const auto high2 = __builtin_shufflevector(p45, p67, 2, 10, 3, 11, 6, 14, 7, 15);
    return {__builtin_shufflevector(low, low2, 0, 1, 8, 9, 4, 5, 12, 13),
            __builtin_shufflevector(low, low2, 2, 3, 10, 11, 6, 7, 14, 15),
            __builtin_shufflevector(high, high2, 0, 1, 8, 9, 4, 5, 12, 13),
            __builtin_shufflevector(high, high2, 2, 3, 10, 11, 6, 7, 14, 15)};
}
[[gnu::always_inline]] inline Channels<lanes::Wide::F32> toPixels(const Channels<lanes::Wide::F32>& c) {
    const auto low = __builtin_shufflevector(c.alpha, c.red, 0, 1, 8, 9, 4, 5, 12, 13);
    const auto low2 = __builtin_shufflevector(c.alpha, c.red, 2, 3, 10, 11, 6, 7, 14, 15);
    const auto high = __builtin_shufflevector(c.green, c.blue, 0, 1, 8, 9, 4, 5, 12, 13);
    const auto high2 = __builtin_shufflevector(c.green, c.blue, 2, 3, 10, 11, 6, 7, 14, 15);
    return {__builtin_shufflevector(low, high, 0, 2, 8, 10, 4, 6, 12, 14),
            __builtin_shufflevector(low, high, 1, 3, 9, 11, 5, 7, 13, 15),
            __builtin_shufflevector(low2, high2, 0, 2, 8, 10, 4, 6, 12, 14),
            __builtin_shufflevector(low2, high2, 1, 3, 9, 11, 5, 7, 13, 15)};
}

// A block is four vectors of pixels: L::count pixels.
template <typename L>
[[gnu::always_inline]] inline Channels<typename L::F32> loadPixels(const PF_PixelFloat* p) {
    using F32 = typename L::F32;
    constexpr int step = L::count / 4;
    return fromPixels(lanes::load<F32>(p), lanes::load<F32>(p + step), lanes::load<F32>(p + 2 * step),
                      lanes::load<F32>(p + 3 * step));
}
template <typename L>
[[gnu::always_inline]] inline void storePixels(PF_PixelFloat* p, const Channels<typename L::F32>& c) {
    constexpr int step = L::count / 4;
    const Channels<typename L::F32> t = toPixels(c);
    lanes::store(p, t.alpha);
    lanes::store(p + step, t.red);
    lanes::store(p + 2 * step, t.green);
    lanes::store(p + 3 * step, t.blue);
}

// std::min(std::max(a, 0), 1), NaN and signed zero included.
template <typename F32>
[[gnu::always_inline]] inline F32 alphaFraction(F32 a) {
    const F32 low = a < 0.0f ? F32{} : a;
    return 1.0f < low ? F32{} + 1.0f : low;
}

// The general case's colour, or the source's own where it shows alone.
template <typename F32, typename I32>
[[gnu::always_inline]] inline F32 blendedColour(F32 sc, F32 dc, F32 ws, F32 wd, F32 inverse, I32 alone) {
    return alone ? sc : (sc * ws + dc * wd) * inverse;
}

// Nothing of the source shows: the destination stays, or clears if it too is empty.
template <typename F32, typename I32>
[[gnu::always_inline]] inline F32 keptUnlessShown(F32 shown, F32 before, I32 hidden, I32 emptyDestination) {
    return hidden ? (emptyDestination ? F32{} : before) : shown;
}

// Whether the block is left as it is because no source pixel shows (every
// source alpha all zero bits) and no destination pixel is empty, read from
// the pixels as loaded, before they are split into channels.
template <typename L>
[[gnu::always_inline]] inline bool untouched(const PF_PixelFloat* src, const PF_PixelFloat* dst) {
    using U32 = typename L::U32;
    constexpr int step = L::count / 4;
    U32 alphaLanes;
    for (int i = 0; i < L::count; ++i) alphaLanes[i] = i % 4 == 0 ? ~0u : 0u;
    U32 shown = {};
    for (int k = 0; k < 4; ++k) shown |= lanes::load<U32>(src + k * step);
    if (lanes::anyIn<L>(shown & alphaLanes)) return false;
    typename L::I32 empty = {};
    for (int k = 0; k < 4; ++k) empty |= lanes::load<typename L::F32>(dst + k * step) <= 0.0f;
    return !lanes::anyIn<L>(empty & reinterpret_cast<typename L::I32>(alphaLanes));
}

template <bool inFront, typename L>
[[gnu::always_inline]] inline void compositeBlock(const PF_PixelFloat* src, PF_PixelFloat* dst, float opacity) {
    using F32 = typename L::F32;
    using I32 = typename L::I32;
    // Mostly empty sources (a diagram's marks over a frame) cost a few loads and tests per block.
    if (untouched<L>(src, dst)) return;
    const Channels<F32> s = loadPixels<L>(src);
    const F32 as = alphaFraction(s.alpha) * opacity;
    const I32 hidden = as <= 0.0f;
    const Channels<F32> d = loadPixels<L>(dst);
    const F32 ad = alphaFraction(d.alpha);
    const I32 emptyDestination = ad <= 0.0f;
    if (!lanes::anyIn<L>(~hidden) && !lanes::anyIn<L>(emptyDestination)) return;

    // The source alone where the destination is empty, or opaque in front.
    const I32 alone = emptyDestination | (inFront ? as >= 1.0f : I32{});
    const F32 ws = inFront ? as : as * (1.0f - ad);
    const F32 wd = inFront ? ad * (1.0f - as) : ad;
    const F32 aOut = ws + wd;
    const F32 inverse = 1.0f / aOut;
    const F32 alpha = alone ? (emptyDestination ? as : F32{} + 1.0f) : aOut;
    storePixels<L>(dst, Channels<F32>{
                            keptUnlessShown(alpha, d.alpha, hidden, emptyDestination),
                            keptUnlessShown(blendedColour(s.red, d.red, ws, wd, inverse, alone), d.red, hidden,
                                            emptyDestination),
                            keptUnlessShown(blendedColour(s.green, d.green, ws, wd, inverse, alone), d.green, hidden,
                                            emptyDestination),
                            keptUnlessShown(blendedColour(s.blue, d.blue, ws, wd, inverse, alone), d.blue, hidden,
                                            emptyDestination)});
}

template <bool inFront, typename L>
[[gnu::always_inline]] inline void compositeRow(const PF_PixelFloat* src, PF_PixelFloat* dst, int count,
                                                float opacity) {
    int x = 0;
    for (; x + L::count <= count; x += L::count) {
        // Rows stream in from memory; asking for both a kilobyte ahead keeps the loads from waiting.
        __builtin_prefetch(src + x + 64);
        __builtin_prefetch(dst + x + 64, 1);
        compositeBlock<inFront, L>(src + x, dst + x, opacity);
    }
    if (x == count) return;
    // The last, partial block through copies padded with transparent pixels, which stay so.
    PF_PixelFloat s[L::count] = {}, d[L::count] = {};
    const std::size_t rest = static_cast<std::size_t>(count - x);
    std::copy(src + x, src + count, s);
    std::copy(dst + x, dst + count, d);
    compositeBlock<inFront, L>(s, d, opacity);
    std::copy(d, d + rest, dst + x);
}

template <typename L>
[[gnu::always_inline]] inline void compositeRowAt(const PF_PixelFloat* src, PF_PixelFloat* dst, int count,
                                                  const CompositeRowMode& mode) {
    if (mode.premultiplied) return compositeRowPlain(src, dst, count, mode);
    const float opacity = static_cast<float>(mode.opacity / 255.0);
    if (mode.inFront)
        compositeRow<true, L>(src, dst, count, opacity);
    else
        compositeRow<false, L>(src, dst, count, opacity);
}

}  // namespace

void compositeRowNarrowLanes(const PF_PixelFloat* src, PF_PixelFloat* dst, int count, const CompositeRowMode& mode) {
    compositeRowAt<lanes::Narrow>(src, dst, count, mode);
}

// Flattened, so that the wide lanes' tests are inlined through the row loop.
[[gnu::flatten]] KNOTWISP_WIDE_LANES void compositeRowWideLanes(const PF_PixelFloat* src, PF_PixelFloat* dst,
                                                              int count, const CompositeRowMode& mode) {
    compositeRowAt<lanes::Wide>(src, dst, count, mode);
}

void compositeRowLanes(const PF_PixelFloat* src, PF_PixelFloat* dst, int count, const CompositeRowMode& mode) {
    if (lanes::wideLanesRun())
        compositeRowWideLanes(src, dst, count, mode);
    else
        compositeRowNarrowLanes(src, dst, count, mode);
}

}  // namespace emulator
