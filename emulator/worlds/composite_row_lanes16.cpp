// The 16-bit straight-colour composite four pixels at a time in double lanes,
// built for and run on processors with wide lanes (elsewhere the integer path runs). Each colour
// is taken as d + (s - d) ws / total, the same value as the plain path's
// weighted mean, and all results are reckoned in units of 2^-15, so that
// truncation gives the rounded channel in the high bits and the distance from
// a rounding boundary in the low ones. Every weight is a whole number below
// 2^53; the reciprocal, two products and a sum round, for an error below 2^-21
// units, and a result within one unit of a boundary is taken from the plain
// path. Elsewhere it is the exact value rounded to nearest, which is what the
// plain path gives (see composite_row_integer.cpp).
#include <cstdint>
#include <cstring>

#include "emulator/worlds/composite_rows.h"
#include "simd/lanes.h"

namespace emulator {
namespace {

using Words = lanes::Wide::U32;    // four PF_Pixel16: alpha | red << 16, green | blue << 16
using Channel = lanes::Narrow::I32;  // one channel of the four pixels
using Real = lanes::Narrow::F64;
typedef std::uint16_t Channels16 __attribute__((vector_size(32)));

constexpr int M = PF_MAX_CHAN16;
// Results carry 15 bits below the point: M units to one step of a channel.
constexpr int unitBits = 15;
static_assert(M == 1 << unitBits, "a channel step is 2^15 units");

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");

[[gnu::always_inline]] KNOTWISP_WIDE_LANES inline Real toReal(Channel c) { return lanes::wideToDoubles(c); }

// The four pixels' channels, those past white read as white, one channel a vector.
struct Split {
    Channel alpha, red, green, blue;
};
[[gnu::always_inline]] KNOTWISP_WIDE_LANES inline Split split(Words w) {
    Channels16 c = reinterpret_cast<Channels16>(w);
    c = c > M ? Channels16{} + M : c;
    const Words byPixel = reinterpret_cast<Words>(c);
    const Words grouped = __builtin_shufflevector(byPixel, byPixel, 0, 2, 4, 6, 1, 3, 5, 7);
    const lanes::Narrow::U32 alphaRed = __builtin_shufflevector(grouped, grouped, 0, 1, 2, 3);
    const lanes::Narrow::U32 greenBlue = __builtin_shufflevector(grouped, grouped, 4, 5, 6, 7);
    auto channel = [](lanes::Narrow::U32 v) { return reinterpret_cast<Channel>(v); };
    return Split{channel(alphaRed & 0xFFFFu), channel(alphaRed >> 16), channel(greenBlue & 0xFFFFu), channel(greenBlue >> 16)};
}

// The channel of a result in units, truncated; `atBoundary` marks the lanes
// within one unit of a rounding boundary.
[[gnu::always_inline]] KNOTWISP_WIDE_LANES inline Channel roundedUnits(Real units, Channel& atBoundary) {
    const Channel t = lanes::convert<Channel>(units);
    atBoundary |= ((t + 1) & (M - 2)) == 0;
    return t >> unitBits;
}

// One colour channel of the general case in units: the destination's colour and half a step, plus the
// source's share of the difference.
[[gnu::always_inline]] KNOTWISP_WIDE_LANES inline Channel blended(Channel source, Channel destination, Real share,
                                                                  Channel& atBoundary) {
    const Real base = toReal(destination << unitBits | M / 2);
    return roundedUnits(toReal(source - destination) * share + base, atBoundary);
}

template <bool inFront>
[[gnu::always_inline]] KNOTWISP_WIDE_LANES inline void compositeBlock(const PF_Pixel16* src, PF_Pixel16* dst, const CompositeRowMode& mode) {
    const Words s = lanes::load<Words>(src), d = lanes::load<Words>(dst);
    const Split sc = split(s), dc = split(d);
    const Channel hidden = sc.alpha == 0, emptyDestination = dc.alpha == 0;
    const lanes::Wide::I32 hiddenWords = __builtin_shufflevector(hidden, hidden, 0, 0, 1, 1, 2, 2, 3, 3);
    const lanes::Wide::I32 emptyWords = __builtin_shufflevector(emptyDestination, emptyDestination, 0, 0, 1, 1, 2, 2, 3, 3);
    // Nothing of the source shows: the destination stays, or clears if it too is empty.
    const Words kept = emptyWords ? Words{} : d;
    if (!lanes::wideAny(~hidden)) {
        if (lanes::wideAny(emptyDestination)) lanes::store(dst, kept);
        return;
    }

    // Weights of source and destination colour, over the common denominator 255 M^2.
    const double O = mode.opacity;
    const Real S = toReal(sc.alpha), A = toReal(dc.alpha);
    const Real ws = inFront ? S * (O * M) : S * O * (M - A);
    const Real wd = inFront ? A * (255.0 * M - S * O) : (255.0 * M) * A;
    const Real total = ws + wd;
    Channel atBoundary = {};
    // total / (255 M) in units of 1/M, and half a step added.
    const Channel alpha = roundedUnits(total * (1.0 / 255) + M / 2, atBoundary);
    // The source's share of the colour, in units.
    const Real share = ws * (double{M} / total);
    Channel red = blended(sc.red, dc.red, share, atBoundary), green = blended(sc.green, dc.green, share, atBoundary),
            blue = blended(sc.blue, dc.blue, share, atBoundary);

    // The source alone, at its alpha scaled by the opacity: over an empty
    // destination, or opaque at full opacity in front.
    const Channel replaced = inFront && mode.opacity == 255 ? sc.alpha == M : Channel{};
    const Channel alone = (emptyDestination | replaced) & ~hidden;
    Channel outAlpha = alpha;
    if (lanes::wideAny(alone)) {
        // S O / 255 + 1/2 is never within 1/510 of a whole number: no boundary to mind.
        const Channel aloneAlpha = replaced ? Channel{} + M : lanes::convert<Channel>(S * O / 255 + 0.5);
        outAlpha = alone ? aloneAlpha : alpha;
        red = alone ? sc.red : red;
        green = alone ? sc.green : green;
        blue = alone ? sc.blue : blue;
    }
    const auto alphaRed = reinterpret_cast<lanes::Narrow::U32>(outAlpha | red << 16);
    const auto greenBlue = reinterpret_cast<lanes::Narrow::U32>(green | blue << 16);
    Words out = __builtin_shufflevector(alphaRed, greenBlue, 0, 4, 1, 5, 2, 6, 3, 7);
    out = hiddenWords ? kept : out;
    lanes::store(dst, out);

    atBoundary &= ~(hidden | alone);
    if (!lanes::wideAny(atBoundary)) return;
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
constexpr int groupBlocks16 = 4;

// Whether no source pixel of the group at `src` shows; if so the group is done:
// the destination stays, but an empty destination pixel clears to zero.
[[gnu::always_inline]] KNOTWISP_WIDE_LANES inline bool hiddenGroup(const PF_Pixel16* src, PF_Pixel16* dst) {
    PixelWords shown = {};
    for (int k = 0; k < groupBlocks16; ++k) shown |= lanes::load<PixelWords>(src + 4 * k);
    if (lanes::wideAny(shown & alphaBits)) return false;
    PixelWords d[groupBlocks16];
    decltype(PixelWords{} == 0) stale = {};
    for (int k = 0; k < groupBlocks16; ++k) {
        d[k] = lanes::load<PixelWords>(dst + 4 * k);
        stale |= ((d[k] & alphaBits) == 0) & (d[k] != 0);
    }
    if (lanes::wideAny(stale))
        for (int k = 0; k < groupBlocks16; ++k) lanes::store(dst + 4 * k, (d[k] & alphaBits) == 0 ? PixelWords{} : d[k]);
    return true;
}

template <bool inFront>
[[gnu::always_inline]] KNOTWISP_WIDE_LANES inline void compositeRow(const PF_Pixel16* src, PF_Pixel16* dst, int count,
                                                const CompositeRowMode& mode) {
    constexpr int groupPixels = 4 * groupBlocks16;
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
