// The float straight-colour composite four pixels at a time: the plain path's
// own float operations in the same order, each lane choosing what the plain
// path's branches choose, so every result has the same bits.
#include <algorithm>

#include "emulator/worlds/composite_rows.h"
#include "simd/lanes.h"

namespace emulator {
namespace {

using F32 = lanes::Narrow::F32;
using I32 = lanes::Narrow::I32;
constexpr int laneCount = lanes::Narrow::count;

// Four pixels (alpha, red, green, blue each) to four channels of four pixels, and back.
struct Channels {
    F32 alpha, red, green, blue;
};
inline Channels transpose(F32 p0, F32 p1, F32 p2, F32 p3) {
    const F32 t0 = __builtin_shufflevector(p0, p1, 0, 4, 1, 5), t1 = __builtin_shufflevector(p2, p3, 0, 4, 1, 5);
    const F32 t2 = __builtin_shufflevector(p0, p1, 2, 6, 3, 7), t3 = __builtin_shufflevector(p2, p3, 2, 6, 3, 7);
    return Channels{__builtin_shufflevector(t0, t1, 0, 1, 4, 5), __builtin_shufflevector(t0, t1, 2, 3, 6, 7),
                    __builtin_shufflevector(t2, t3, 0, 1, 4, 5), __builtin_shufflevector(t2, t3, 2, 3, 6, 7)};
}
inline Channels loadPixels(const PF_PixelFloat* p) {
    return transpose(lanes::load<F32>(p), lanes::load<F32>(p + 1), lanes::load<F32>(p + 2), lanes::load<F32>(p + 3));
}
inline void storePixels(PF_PixelFloat* p, const Channels& c) {
    const Channels t = transpose(c.alpha, c.red, c.green, c.blue);
    lanes::store(p, t.alpha);
    lanes::store(p + 1, t.red);
    lanes::store(p + 2, t.green);
    lanes::store(p + 3, t.blue);
}

// std::min(std::max(a, 0), 1), NaN and signed zero included.
inline F32 alphaFraction(F32 a) {
    const F32 low = a < 0.0f ? F32{} : a;
    return 1.0f < low ? F32{} + 1.0f : low;
}

template <bool inFront>
[[gnu::always_inline]] inline void compositeBlock(const PF_PixelFloat* src, PF_PixelFloat* dst, float opacity) {
    const Channels s = loadPixels(src);
    const F32 as = alphaFraction(s.alpha) * opacity;
    const I32 hidden = as <= 0.0f;
    Channels d = loadPixels(dst);
    const F32 ad = alphaFraction(d.alpha);
    const I32 emptyDestination = ad <= 0.0f;
    if (lanes::all(hidden) && !lanes::any(emptyDestination)) return;

    // The source alone where the destination is empty, or opaque in front.
    const I32 alone = emptyDestination | (inFront ? as >= 1.0f : I32{});
    const F32 ws = inFront ? as : as * (1.0f - ad);
    const F32 wd = inFront ? ad * (1.0f - as) : ad;
    const F32 aOut = ws + wd;
    const F32 inverse = 1.0f / aOut;
    auto colour = [&](F32 sc, F32 dc) { return alone ? sc : (sc * ws + dc * wd) * inverse; };
    Channels out{alone ? (emptyDestination ? as : F32{} + 1.0f) : aOut, colour(s.red, d.red), colour(s.green, d.green),
                 colour(s.blue, d.blue)};
    // Nothing of the source shows: the destination stays, or clears if it too is empty.
    auto keep = [&](F32 shown, F32 before) { return hidden ? (emptyDestination ? F32{} : before) : shown; };
    out = Channels{keep(out.alpha, d.alpha), keep(out.red, d.red), keep(out.green, d.green), keep(out.blue, d.blue)};
    storePixels(dst, out);
}

template <bool inFront>
[[gnu::always_inline]] inline void compositeRow(const PF_PixelFloat* src, PF_PixelFloat* dst, int count, float opacity) {
    int x = 0;
    for (; x + laneCount <= count; x += laneCount) compositeBlock<inFront>(src + x, dst + x, opacity);
    if (x == count) return;
    // The last, partial block through copies padded with transparent pixels, which stay so.
    PF_PixelFloat s[laneCount] = {}, d[laneCount] = {};
    const std::size_t rest = static_cast<std::size_t>(count - x);
    std::copy(src + x, src + count, s);
    std::copy(dst + x, dst + count, d);
    compositeBlock<inFront>(s, d, opacity);
    std::copy(d, d + rest, dst + x);
}

}  // namespace

void compositeRowLanes(const PF_PixelFloat* src, PF_PixelFloat* dst, int count, const CompositeRowMode& mode) {
    if (mode.premultiplied) return compositeRowPlain(src, dst, count, mode);
    const float opacity = static_cast<float>(mode.opacity / 255.0);
    if (mode.inFront)
        compositeRow<true>(src, dst, count, opacity);
    else
        compositeRow<false>(src, dst, count, opacity);
}

}  // namespace emulator
