// The 8-bit straight-colour composite four pixels at a time in float lanes.
// Every weight is a whole number below 2^24, so the weights and the output
// alpha are exact; a colour quotient carries a float error far below `margin`,
// and one that lands within `margin` of a rounding boundary is taken from the
// plain path. Elsewhere the result is the exact value rounded to nearest,
// which is what the plain path gives (see composite_row_integer.cpp).
#include <cstring>

#include "emulator/worlds/composite_rows.h"
#include "emulator/worlds/pixel_lanes.h"

namespace emulator {
namespace {

using lanes::F32;
using lanes::I32;
using lanes::U32;

// Five roundings of at most 2^-24 on quotients below 256, and the half added:
// under 2^-13 in all, so twice that is a safe distance from a boundary.
constexpr float margin = 1.0f / 4096;

// PF_Pixel read as a word has alpha in its low byte, then red, green and blue.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");

inline F32 toFloat(U32 v) { return lanes::convert<F32>(reinterpret_cast<I32>(v)); }

template <bool inFront>
[[gnu::always_inline]] inline void compositeBlock(const PF_Pixel* src, PF_Pixel* dst, const CompositeRowMode& mode, bool opaqueReplaces) {
    const U32 s = lanes::load<U32>(src), d = lanes::load<U32>(dst);
    const U32 S = s & 0xFFu, A = d & 0xFFu;
    const I32 hidden = S == 0, emptyDestination = A == 0;
    // Nothing of the source shows: the destination stays, or clears if it too is empty.
    const U32 kept = emptyDestination ? U32{} : d;
    if (lanes::all(hidden)) {
        if (lanes::any(emptyDestination & (d != 0))) lanes::store(dst, kept);
        return;
    }

    // Weights of source and destination colour, over the common denominator 255^3.
    const F32 shown = toFloat(S) * static_cast<float>(mode.opacity), Af = toFloat(A);
    const F32 ws = inFront ? shown * 255.0f : shown * (255.0f - Af);
    const F32 wd = inFront ? Af * (65025.0f - shown) : Af * 65025.0f;
    const F32 total = ws + wd;

    // Alpha total / 65025 rounded half up, estimated and then set right by its exact remainder.
    I32 alpha = lanes::convert<I32>(total * (1.0f / 65025) + 0.5f);
    const F32 rest = total - lanes::convert<F32>(alpha) * 65025.0f;
    alpha = alpha - (rest >= 32512.5f) + (rest < -32512.5f);

    const F32 inverse = 1.0f / total;
    I32 atBoundary = {};
    auto colour = [&](int shift) {
        const F32 sc = toFloat((s >> shift) & 0xFFu), dc = toFloat((d >> shift) & 0xFFu);
        const F32 t = (sc * ws + dc * wd) * inverse + 0.5f;
        const I32 q = lanes::convert<I32>(t);
        const F32 fraction = t - lanes::convert<F32>(q);
        atBoundary |= (fraction < margin) | (fraction > 1.0f - margin);
        return reinterpret_cast<U32>(q) << shift;
    };
    U32 out = reinterpret_cast<U32>(alpha) | colour(8) | colour(16) | colour(24);

    // The source alone, at its alpha scaled by the opacity: over an empty
    // destination, or opaque at full opacity in front.
    const I32 replaced = opaqueReplaces && mode.opacity == 255 ? S == 255 : I32{};
    const I32 alone = (emptyDestination | replaced) & ~hidden;
    if (lanes::any(alone)) {
        const U32 aloneAlpha = replaced ? U32{} + 255u : reinterpret_cast<U32>(lanes::convert<I32>(shown * (1.0f / 255) + 0.5f));
        out = alone ? aloneAlpha | (s & ~0xFFu) : out;
    }
    out = hidden ? kept : out;
    lanes::store(dst, out);

    atBoundary &= ~(hidden | alone);
    if (!lanes::any(atBoundary)) return;
    for (int k = 0; k < lanes::count; ++k) {
        if (!atBoundary[k]) continue;
        const std::uint32_t before = d[k];
        std::memcpy(&dst[k], &before, sizeof before);
        compositeRowPlain(src + k, dst + k, 1, mode);
    }
}

template <bool inFront>
void compositeRow(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode) {
    const bool replaces = opaqueSourceReplaces(inFront, PF_MAX_CHAN8);
    int x = 0;
    for (; x + lanes::count <= count; x += lanes::count) compositeBlock<inFront>(src + x, dst + x, mode, replaces);
    if (x == count) return;
    // The last, partial block through copies padded with empty pixels, which stay empty.
    const std::size_t rest = static_cast<std::size_t>(count - x);
    PF_Pixel s[lanes::count] = {}, d[lanes::count] = {};
    std::memcpy(s, src + x, rest * sizeof *s);
    std::memcpy(d, dst + x, rest * sizeof *d);
    compositeBlock<inFront>(s, d, mode, replaces);
    std::memcpy(dst + x, d, rest * sizeof *d);
}

}  // namespace

void compositeRowLanes(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode) {
    // Premultiplied sources, and the zero opacity that shows nothing, stay with the integer path.
    if (mode.premultiplied || mode.opacity == 0) return compositeRowInteger(src, dst, count, mode);
    (mode.inFront ? compositeRow<true> : compositeRow<false>)(src, dst, count, mode);
}

}  // namespace emulator
