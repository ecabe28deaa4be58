// The 16-bit straight-colour composite four pixels at a time in double lanes,
// on processors with wide lanes (elsewhere the integer path runs). Every weight
// and every product of a weight and a channel is a whole number below 2^53, so
// only the sum, the reciprocal, its product and the half added round: the error
// stays below 2^-35, and a result within `margin` of a rounding boundary is taken from the
// plain path. Elsewhere it is the exact value rounded to nearest, which is what
// the plain path gives (see composite_row_integer.cpp).
#include <cstdint>
#include <cstring>

#include "emulator/worlds/composite_rows.h"
#include "simd/lanes.h"

namespace emulator {
namespace {

using Words = lanes::Wide::U32;    // four PF_Pixel16: alpha | red << 16, green | blue << 16
using Channel = lanes::Narrow::I32;  // one channel of the four pixels
using Real = lanes::Narrow::F64;

constexpr double margin = 1.0 / (1 << 20);
constexpr double M = PF_MAX_CHAN16;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");

[[gnu::always_inline]] inline Real toReal(Channel c) { return lanes::convert<Real>(c); }
// Channels past white read as white.
[[gnu::always_inline]] inline Real clamped(Channel c) {
    const Real r = toReal(c);
    return r > M ? Real{} + M : r;
}
using RealMask = decltype(Real{} < Real{});
[[gnu::always_inline]] inline Channel mask(RealMask m) { return lanes::convert<Channel>(m); }

// Channel `index` (0 alpha, 1 red, 2 green, 3 blue) of the four pixels.
[[gnu::always_inline]] inline Channel channelOf(Words w, int index) {
    const Words half = index % 2 ? w >> 16 : w & 0xFFFFu;
    return reinterpret_cast<Channel>(index < 2 ? __builtin_shufflevector(half, half, 0, 2, 4, 6)
                                               : __builtin_shufflevector(half, half, 1, 3, 5, 7));
}

// floor(v + 1/2), and whether v + 1/2 lies within `margin` of a whole number
// (kept in the doubles' own mask, narrowed once per block).
[[gnu::always_inline]] inline Channel rounded(Real v, RealMask& atBoundary) {
    const Real t = v + 0.5;
    const Channel q = lanes::convert<Channel>(t);
    const Real fraction = t - toReal(q);
    atBoundary |= (fraction < margin) | (fraction > 1.0 - margin);
    return q;
}

template <bool inFront>
[[gnu::always_inline]] inline void compositeBlock(const PF_Pixel16* src, PF_Pixel16* dst, const CompositeRowMode& mode) {
    const Words s = lanes::load<Words>(src), d = lanes::load<Words>(dst);
    const Channel S = channelOf(s, 0), A = channelOf(d, 0);
    const Channel hidden = S == 0, emptyDestination = A == 0;
    const lanes::Wide::I32 hiddenWords = __builtin_shufflevector(hidden, hidden, 0, 0, 1, 1, 2, 2, 3, 3);
    const lanes::Wide::I32 emptyWords = __builtin_shufflevector(emptyDestination, emptyDestination, 0, 0, 1, 1, 2, 2, 3, 3);
    // Nothing of the source shows: the destination stays, or clears if it too is empty.
    const Words kept = emptyWords ? Words{} : d;
    if (lanes::all(hidden)) {
        if (lanes::any(emptyDestination)) lanes::store(dst, kept);
        return;
    }

    // Weights of source and destination colour, over the common denominator 255 M^2.
    const double O = mode.opacity;
    const Real Sc = clamped(S), Ac = clamped(A);
    const Real ws = inFront ? Sc * O * M : Sc * O * (M - Ac);
    const Real wd = inFront ? Ac * (255 * M - Sc * O) : 255 * M * Ac;
    const Real total = ws + wd;
    RealMask nearBoundary = {};
    const Channel alpha = rounded(total * (1 / (255 * M)), nearBoundary);
    const Real inverse = 1.0 / total;
    Channel red = rounded((clamped(channelOf(s, 1)) * ws + clamped(channelOf(d, 1)) * wd) * inverse, nearBoundary);
    Channel green = rounded((clamped(channelOf(s, 2)) * ws + clamped(channelOf(d, 2)) * wd) * inverse, nearBoundary);
    Channel blue = rounded((clamped(channelOf(s, 3)) * ws + clamped(channelOf(d, 3)) * wd) * inverse, nearBoundary);

    // The source alone, at its alpha scaled by the opacity: over an empty
    // destination, or opaque at full opacity in front.
    const Channel replaced = inFront && mode.opacity == 255 ? mask(Sc == M) : Channel{};
    const Channel alone = (emptyDestination | replaced) & ~hidden;
    Channel outAlpha = alpha;
    if (lanes::any(alone)) {
        RealMask ignored = {};
        const Channel aloneAlpha = replaced ? Channel{} + int{PF_MAX_CHAN16} : rounded(Sc * O / 255, ignored);
        outAlpha = alone ? aloneAlpha : alpha;
        red = alone ? lanes::convert<Channel>(clamped(channelOf(s, 1))) : red;
        green = alone ? lanes::convert<Channel>(clamped(channelOf(s, 2))) : green;
        blue = alone ? lanes::convert<Channel>(clamped(channelOf(s, 3))) : blue;
    }
    const auto alphaRed = reinterpret_cast<lanes::Narrow::U32>(outAlpha | red << 16);
    const auto greenBlue = reinterpret_cast<lanes::Narrow::U32>(green | blue << 16);
    Words out = __builtin_shufflevector(alphaRed, greenBlue, 0, 4, 1, 5, 2, 6, 3, 7);
    out = hiddenWords ? kept : out;
    lanes::store(dst, out);

    const Channel atBoundary = mask(nearBoundary) & ~(hidden | alone);
    if (!lanes::any(atBoundary)) return;
    for (int k = 0; k < 4; ++k) {
        if (!atBoundary[k]) continue;
        std::memcpy(&dst[k], reinterpret_cast<const char*>(&d) + k * sizeof(PF_Pixel16), sizeof(PF_Pixel16));
        compositeRowPlain(src + k, dst + k, 1, mode);
    }
}

// Four pixels as 64-bit words, alpha in the low 16 bits of each.
typedef std::uint64_t PixelWords __attribute__((vector_size(32)));
constexpr std::uint64_t alphaBits = 0xFFFFu;
// Blocks of a group are tested together for an empty source.
constexpr int groupBlocks = 4;

// Whether no source pixel of the group at `src` shows; if so the group is done:
// the destination stays, but an empty destination pixel clears to zero.
[[gnu::always_inline]] inline bool hiddenGroup(const PF_Pixel16* src, PF_Pixel16* dst) {
    PixelWords shown = {};
    for (int k = 0; k < groupBlocks; ++k) shown |= lanes::load<PixelWords>(src + 4 * k);
    if (lanes::any(shown & alphaBits)) return false;
    PixelWords d[groupBlocks];
    decltype(PixelWords{} == 0) stale = {};
    for (int k = 0; k < groupBlocks; ++k) {
        d[k] = lanes::load<PixelWords>(dst + 4 * k);
        stale |= ((d[k] & alphaBits) == 0) & (d[k] != 0);
    }
    if (lanes::any(stale))
        for (int k = 0; k < groupBlocks; ++k) lanes::store(dst + 4 * k, (d[k] & alphaBits) == 0 ? PixelWords{} : d[k]);
    return true;
}

template <bool inFront>
[[gnu::always_inline]] inline void compositeRow(const PF_Pixel16* src, PF_Pixel16* dst, int count,
                                                const CompositeRowMode& mode) {
    constexpr int groupPixels = 4 * groupBlocks;
    int x = 0;
    // Mostly empty sources (a diagram's marks over a frame) cost a few loads and one test per group.
    for (; x + groupPixels <= count; x += groupPixels) {
        for (int line = 0; line < groupPixels; line += 64 / static_cast<int>(sizeof *src)) {
            __builtin_prefetch(src + x + line + 128);
            __builtin_prefetch(dst + x + line + 128, 1);
        }
        if (hiddenGroup(src + x, dst + x)) continue;
        for (int k = 0; k < groupPixels; k += 4) compositeBlock<inFront>(src + x + k, dst + x + k, mode);
    }
    for (; x + 4 <= count; x += 4) {
        // Rows stream in from memory; asking for both a kilobyte ahead keeps the loads from waiting.
        __builtin_prefetch(src + x + 128);
        __builtin_prefetch(dst + x + 128, 1);
        compositeBlock<inFront>(src + x, dst + x, mode);
    }
    if (x == count) return;
    // The last, partial block through copies padded with empty pixels, which stay empty.
    const std::size_t rest = static_cast<std::size_t>(count - x);
    PF_Pixel16 s[4] = {}, d[4] = {};
    std::memcpy(s, src + x, rest * sizeof *s);
    std::memcpy(d, dst + x, rest * sizeof *d);
    compositeBlock<inFront>(s, d, mode);
    std::memcpy(dst + x, d, rest * sizeof *d);
}

}  // namespace

KNOTWISP_WIDE_LANES void compositeRowWideLanes(const PF_Pixel16* src, PF_Pixel16* dst, int count,
                                               const CompositeRowMode& mode) {
    // Premultiplied sources, and the zero opacity that shows nothing, stay with the integer path.
    if (mode.premultiplied || mode.opacity == 0)
        compositeRowInteger(src, dst, count, mode);
    else if (mode.inFront)
        compositeRow<true>(src, dst, count, mode);
    else
        compositeRow<false>(src, dst, count, mode);
}

void compositeRowLanes(const PF_Pixel16* src, PF_Pixel16* dst, int count, const CompositeRowMode& mode) {
    if (lanes::wideLanesRun())
        compositeRowWideLanes(src, dst, count, mode);
    else
        compositeRowInteger(src, dst, count, mode);
}

}  // namespace emulator
