// The row converters the host is given: eight pixels per step in vector lanes,
// every output bit the same as the plain converters' (row_converters_plain.cpp).
#include "raster/row_converters.h"

#include "raster/converter_rows.h"
#include "raster/lane_vectors.h"

namespace {

using namespace raster;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "host pixels are read as little-endian words");

// floor(c x 255 / a) for whole numbers c and a in [0, 255], a > 0. c x 255 and a
// are exact floats, and their correctly rounded quotient can reach the next whole
// number only where the exact one does, so truncation gives the integer quotient.
inline I32Lanes quotient255(U32Lanes c, F32Lanes a) {
    return convertLanes<I32Lanes>(convertLanes<F32Lanes>(reinterpret_cast<I32Lanes>(c * 255u)) / a);
}

// The alpha of each lane as a float divisor; empty lanes divide by 1 and are not used.
inline F32Lanes divisorOf(U32Lanes a) {
    return convertLanes<F32Lanes>(reinterpret_cast<I32Lanes>(a | reinterpret_cast<U32Lanes>((a == 0) & 1)));
}

// PF_Pixel read as a word has alpha in its low byte, then red, green and blue.
[[gnu::always_inline]] inline void convertBlock8(const uint32_t* src, PF_Pixel* dst) {
    const U32Lanes w = loadLanes<U32Lanes>(src);
    const U32Lanes a = w >> 24;
    const I32Lanes empty = a == 0;
    if (allLanes(empty)) {
        // Only alpha is written; a world already cleared is not written at all.
        const U32Lanes d = loadLanes<U32Lanes>(dst);
        if (anyLane(d & 0xFFu)) storeLanes(dst, d & ~0xFFu);
        return;
    }
    U32Lanes out;
    if (allLanes(a == 255)) {
        // Opaque: every quotient is the colour itself, so the bytes only swap.
        out = a | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
    } else {
        const F32Lanes divisor = divisorOf(a);
        auto colour = [&](U32Lanes c) {
            const I32Lanes q = quotient255(c, divisor);
            return reinterpret_cast<U32Lanes>(q > 255 ? 255 : q);
        };
        out = a | colour((w >> 16) & 0xFFu) << 8 | colour((w >> 8) & 0xFFu) << 16 | colour(w & 0xFFu) << 24;
        if (anyLane(empty)) out = empty ? loadLanes<U32Lanes>(dst) & ~0xFFu : out;
    }
    storeLanes(dst, out);
}

// trunc(v x 128.50196) in doubles, as the plain converter; v x 128.5 < 2^31.
inline U32Lanes scaledTo16(I32Lanes v) {
    return reinterpret_cast<U32Lanes>(convertLanes<I32Lanes>(convertLanes<F64Lanes>(v) * scale16)) & 0xFFFFu;
}

// Two 32-bit lanes per PF_Pixel16: alpha and red, then green and blue.
[[gnu::always_inline]] inline void convertBlock16(const uint32_t* src, PF_Pixel16* dst) {
    const U32Lanes w = loadLanes<U32Lanes>(src);
    const U32Lanes a = w >> 24;
    const I32Lanes empty = a == 0;
    if (allLanes(empty)) return;
    const F32Lanes divisor = divisorOf(a);
    auto colour = [&](U32Lanes c) { return scaledTo16(quotient255(c, divisor)); };
    const U32Lanes alphaRed = scaledTo16(reinterpret_cast<I32Lanes>(a)) | colour((w >> 16) & 0xFFu) << 16;
    const U32Lanes greenBlue = colour((w >> 8) & 0xFFu) | colour(w & 0xFFu) << 16;
    U32Lanes first = __builtin_shufflevector(alphaRed, greenBlue, 0, 4, 1, 5);
    U32Lanes second = __builtin_shufflevector(alphaRed, greenBlue, 2, 6, 3, 7);
    if (anyLane(empty)) {
        // Empty pixels keep the whole world pixel.
        const I32Lanes emptyFirst = __builtin_shufflevector(empty, empty, 0, 0, 1, 1);
        const I32Lanes emptySecond = __builtin_shufflevector(empty, empty, 2, 2, 3, 3);
        first = emptyFirst ? loadLanes<U32Lanes>(dst) : first;
        second = emptySecond ? loadLanes<U32Lanes>(dst + laneCount / 2) : second;
    }
    storeLanes(dst, first);
    storeLanes(dst + laneCount / 2, second);
}

// Per alpha: the float alpha, and the factor k for which float(c x k) gives
// float((c / 255.0) / alpha) for every colour c; the exhaustive tests hold
// every (alpha, colour) pair to the plain converter.
struct FloatScales {
    float alpha[256];
    double colour[256];
};
constexpr FloatScales makeFloatScales() {
    FloatScales s{};
    for (int a = 1; a < 256; ++a) {
        s.alpha[a] = static_cast<float>(a / 255.0);
        s.colour[a] = (1 / 255.0) / static_cast<double>(s.alpha[a]);
    }
    return s;
}
constexpr FloatScales floatScales = makeFloatScales();

[[gnu::always_inline]] inline void convertBlock32(const uint32_t* src, PF_PixelFloat* dst) {
    const U32Lanes w = loadLanes<U32Lanes>(src);
    if (!anyLane(w >> 24)) return;  // empty pixels keep the whole world pixel
    for (int k = 0; k < laneCount; ++k) {
        const uint32_t word = w[k], a = word >> 24;
        if (a == 0) continue;
        const double scale = floatScales.colour[a];
        dst[k] = PF_PixelFloat{floatScales.alpha[a], static_cast<float>(((word >> 16) & 0xFFu) * scale),
                               static_cast<float>(((word >> 8) & 0xFFu) * scale), static_cast<float>((word & 0xFFu) * scale)};
    }
}

// Whole blocks in place; the last, partial block through a copy padded with empty pixels.
template <typename Pixel, void (*convertBlock)(const uint32_t*, Pixel*)>
A_Err convertRow(void* refcon, A_long y) {
    const cairoCopyInfo* info = static_cast<const cairoCopyInfo*>(refcon);
    const uint32_t* src = surfaceRow(info, y);
    Pixel* dst = worldRow<Pixel>(info, y);
    const A_long width = info->world->width;
    A_long x = 0;
    for (; x + laneCount <= width; x += laneCount) convertBlock(src + x, dst + x);
    if (x < width) {
        const size_t rest = static_cast<size_t>(width - x);
        uint32_t words[laneCount] = {};
        Pixel pixels[laneCount] = {};
        std::memcpy(words, src + x, rest * sizeof *words);
        std::memcpy(pixels, dst + x, rest * sizeof *pixels);
        convertBlock(words, pixels);
        std::memcpy(dst + x, pixels, rest * sizeof *pixels);
    }
    return PF_Err_NONE;
}

}  // namespace

A_Err cairoCopy8(void* refcon, A_long /*thread_index*/, A_long i, A_long /*iterations*/) {
    return convertRow<PF_Pixel, convertBlock8>(refcon, i);
}

A_Err cairoCopy16(void* refcon, A_long /*thread_index*/, A_long i, A_long /*iterations*/) {
    return convertRow<PF_Pixel16, convertBlock16>(refcon, i);
}

A_Err cairoCopy32(void* refcon, A_long /*thread_index*/, A_long i, A_long /*iterations*/) {
    return convertRow<PF_PixelFloat, convertBlock32>(refcon, i);
}

static_assert(sizeof(PF_Pixel) == 4 && sizeof(PF_Pixel16) == 8 && sizeof(PF_PixelFloat) == 16, "host pixel sizes");
