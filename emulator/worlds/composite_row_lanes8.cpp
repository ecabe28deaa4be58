// The 8-bit straight-colour composite four or eight pixels at a time in float lanes.
// Every weight is a whole number below 2^24, so the weights and the output
// alpha are exact; a colour quotient carries a float error far below `margin`,
// and one that lands within `margin` of a rounding boundary is taken from the
// plain path. Elsewhere the result is the exact value rounded to nearest,
// which is what the plain path gives (see composite_row_integer.cpp).
#include <cstring>

#include "emulator/worlds/composite_rows.h"
#include "simd/lanes.h"

namespace emulator {
namespace {


// Five roundings of at most 2^-24 on quotients below 256, and the half added:
// under 2^-13 in all, so twice that is a safe distance from a boundary.
constexpr float margin = 1.0f / 4096;

// PF_Pixel read as a word has alpha in its low byte, then red, green and blue.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");

// The lanes' 32-bit words as floats.
template <typename L>
[[gnu::always_inline]] inline typename L::F32 toFloat(typename L::U32 v) {
    return lanes::convert<typename L::F32>(reinterpret_cast<typename L::I32>(v));
}

// One colour channel of the general case, rounded half up, in place in the pixel word;
// `atBoundary` marks the lanes whose quotient is within `margin` of a rounding boundary.
template <typename L>
[[gnu::always_inline]] inline typename L::U32 blendedChannel(typename L::U32 s, typename L::U32 d, int shift,
                                                             typename L::F32 ws, typename L::F32 wd,
                                                             typename L::F32 inverse, typename L::I32& atBoundary) {
    using F32 = typename L::F32;
    const F32 sc = toFloat<L>((s >> shift) & 0xFFu), dc = toFloat<L>((d >> shift) & 0xFFu);
    const F32 t = (sc * ws + dc * wd) * inverse + 0.5f;
    const typename L::I32 q = lanes::convert<typename L::I32>(t);
    const F32 fraction = t - lanes::convert<F32>(q);
    atBoundary |= (fraction < margin) | (fraction > 1.0f - margin);
    return reinterpret_cast<typename L::U32>(q) << shift;
}

template <bool inFront, typename L>
[[gnu::always_inline]] inline void compositeBlock(const PF_Pixel* src, PF_Pixel* dst, const CompositeRowMode& mode,
                                                  bool opaqueReplaces) {
    using U32 = typename L::U32;
    using I32 = typename L::I32;
    using F32 = typename L::F32;
    const U32 s = lanes::load<U32>(src), d = lanes::load<U32>(dst);
    const U32 S = s & 0xFFu, A = d & 0xFFu;
    const I32 hidden = S == 0, emptyDestination = A == 0;
    // Nothing of the source shows: the destination stays, or clears if it too is empty.
    const U32 kept = emptyDestination ? U32{} : d;
    if (!lanes::anyIn<L>(~hidden)) {
        if (lanes::anyIn<L>(emptyDestination & (d != 0))) lanes::store(dst, kept);
        return;
    }

    // Weights of source and destination colour, over the common denominator 255^3.
    const F32 shown = toFloat<L>(S) * static_cast<float>(mode.opacity), Af = toFloat<L>(A);
    const F32 ws = inFront ? shown * 255.0f : shown * (255.0f - Af);
    const F32 wd = inFront ? Af * (65025.0f - shown) : Af * 65025.0f;
    const F32 total = ws + wd;

    // Alpha total / 65025 rounded half up, estimated and then set right by its exact remainder.
    I32 alpha = lanes::convert<I32>(total * (1.0f / 65025) + 0.5f);
    const F32 rest = total - lanes::convert<F32>(alpha) * 65025.0f;
    alpha = alpha - (rest >= 32512.5f) + (rest < -32512.5f);

    const F32 inverse = 1.0f / total;
    I32 atBoundary = {};
    U32 out = reinterpret_cast<U32>(alpha) | blendedChannel<L>(s, d, 8, ws, wd, inverse, atBoundary) |
              blendedChannel<L>(s, d, 16, ws, wd, inverse, atBoundary) |
              blendedChannel<L>(s, d, 24, ws, wd, inverse, atBoundary);

    // The source alone, at its alpha scaled by the opacity: over an empty
    // destination, or opaque at full opacity in front.
    const I32 replaced = opaqueReplaces && mode.opacity == 255 ? S == 255 : I32{};
    const I32 alone = (emptyDestination | replaced) & ~hidden;
    if (lanes::anyIn<L>(alone)) {
        const U32 aloneAlpha = replaced ? U32{} + 255u : reinterpret_cast<U32>(lanes::convert<I32>(shown * (1.0f / 255) + 0.5f));
        out = alone ? aloneAlpha | (s & ~0xFFu) : out;
    }
    out = hidden ? kept : out;
    lanes::store(dst, out);

    atBoundary &= ~(hidden | alone);
    if (!lanes::anyIn<L>(atBoundary)) return;
    for (int k = 0; k < L::count; ++k) {
        if (!atBoundary[k]) continue;
        const std::uint32_t before = d[k];
        std::memcpy(&dst[k], &before, sizeof before);
        compositeRowPlain(src + k, dst + k, 1, mode);
    }
}

// Blocks of a group are tested together for an empty source.
constexpr int groupBlocks = 4;

// Whether no source pixel of the group at `src` shows; if so the group is done:
// the destination stays, but an empty destination pixel clears to zero.
template <typename L>
[[gnu::always_inline]] inline bool hiddenGroup(const PF_Pixel* src, PF_Pixel* dst) {
    using U32 = typename L::U32;
    U32 shown = {};
    for (int k = 0; k < groupBlocks; ++k) shown |= lanes::load<U32>(src + k * L::count);
    if (lanes::anyIn<L>(shown & 0xFFu)) return false;
    U32 d[groupBlocks];
    typename L::I32 stale = {};
    for (int k = 0; k < groupBlocks; ++k) {
        d[k] = lanes::load<U32>(dst + k * L::count);
        stale |= ((d[k] & 0xFFu) == 0) & (d[k] != 0);
    }
    if (lanes::anyIn<L>(stale))
        for (int k = 0; k < groupBlocks; ++k) lanes::store(dst + k * L::count, (d[k] & 0xFFu) == 0 ? U32{} : d[k]);
    return true;
}

template <bool inFront, typename L>
[[gnu::always_inline]] inline void compositeRow(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode) {
    const bool replaces = opaqueSourceReplaces(inFront, PF_MAX_CHAN8);
    constexpr int groupPixels = groupBlocks * L::count;
    int x = 0;
    // Mostly empty sources (a diagram's marks over a frame) cost a few loads and one test per group.
    for (; x + groupPixels <= count; x += groupPixels) {
        for (int line = 0; line < groupPixels; line += 64 / static_cast<int>(sizeof *src)) {
            __builtin_prefetch(src + x + line + 256);
            __builtin_prefetch(dst + x + line + 256, 1);
        }
        if (hiddenGroup<L>(src + x, dst + x)) continue;
        for (int k = 0; k < groupPixels; k += L::count) compositeBlock<inFront, L>(src + x + k, dst + x + k, mode, replaces);
    }
    for (; x + L::count <= count; x += L::count) {
        // Rows stream in from memory; asking for both a kilobyte ahead keeps the loads from waiting.
        __builtin_prefetch(src + x + 256);
        __builtin_prefetch(dst + x + 256, 1);
        compositeBlock<inFront, L>(src + x, dst + x, mode, replaces);
    }
    if (x == count) return;
    // The last, partial block through copies padded with empty pixels, which stay empty.
    const std::size_t rest = static_cast<std::size_t>(count - x);
    PF_Pixel s[L::count] = {}, d[L::count] = {};
    std::memcpy(s, src + x, rest * sizeof *s);
    std::memcpy(d, dst + x, rest * sizeof *d);
    compositeBlock<inFront, L>(s, d, mode, replaces);
    std::memcpy(dst + x, d, rest * sizeof *d);
}

// Premultiplied sources, and the zero opacity that shows nothing, stay with the integer path.
template <typename L>
[[gnu::always_inline]] inline void compositeRowAt(const PF_Pixel* src, PF_Pixel* dst, int count,
                                                  const CompositeRowMode& mode) {
    if (mode.premultiplied || mode.opacity == 0)
        compositeRowInteger(src, dst, count, mode);
    else if (mode.inFront)
        compositeRow<true, L>(src, dst, count, mode);
    else
        compositeRow<false, L>(src, dst, count, mode);
}

}  // namespace

void compositeRowNarrowLanes(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode) {
    compositeRowAt<lanes::Narrow>(src, dst, count, mode);
}

// Flattened, so that the wide lanes' tests are inlined through the row loop.
[[gnu::flatten]] KNOTWISP_WIDE_LANES void compositeRowWideLanes(const PF_Pixel* src, PF_Pixel* dst, int count,
                                                              const CompositeRowMode& mode) {
    compositeRowAt<lanes::Wide>(src, dst, count, mode);
}

void compositeRowLanes(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode) {
    if (lanes::wideLanesRun())
        compositeRowWideLanes(src, dst, count, mode);
    else
        compositeRowNarrowLanes(src, dst, count, mode);
}

}  // namespace emulator
