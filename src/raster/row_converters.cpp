// The row converters the host is given: four or eight pixels per step in
// vector lanes, every output bit the same as the plain converters'
// (tests/support/row_converters_plain.cpp).
#include "raster/row_converters.h"

#include "raster/converter_rows.h"
#include "simd/lanes.h"

namespace {

using namespace raster;
using lanes::Narrow;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "host pixels are read as little-endian words");

// floor(c x 255 / a) for whole numbers c and a in [0, 255], a > 0. c x 255 and a
// are exact floats, and their correctly rounded quotient can reach the next whole
// number only where the exact one does, so truncation gives the integer quotient.
template <typename L>
[[gnu::always_inline]] inline typename L::I32 quotient255(typename L::U32 c, typename L::F32 a) {
    using I32 = typename L::I32;
    using F32 = typename L::F32;
    return lanes::convert<I32>(lanes::convert<F32>(reinterpret_cast<I32>(c * 255u)) / a);
}

// The alpha of each lane as a float divisor; empty lanes divide by 1 and are not used.
template <typename L>
[[gnu::always_inline]] inline typename L::F32 divisorOf(typename L::U32 a) {
    using U32 = typename L::U32;
    return lanes::convert<typename L::F32>(reinterpret_cast<typename L::I32>(a | reinterpret_cast<U32>((a == 0) & 1)));
}

// min(floor(c x 255 / a), 255).
template <typename L>
[[gnu::always_inline]] inline typename L::U32 unpremultiplied8(typename L::U32 c, typename L::F32 divisor) {
    const typename L::I32 q = quotient255<L>(c, divisor);
    return reinterpret_cast<typename L::U32>(q > 255 ? 255 : q);
}

// PF_Pixel read as a word has alpha in its low byte, then red, green and blue.
template <typename L>
[[gnu::always_inline]] inline void convertBlock8(const uint32_t* src, PF_Pixel* dst) {
    using U32 = typename L::U32;
    using I32 = typename L::I32;
    const U32 w = lanes::load<U32>(src);
    const U32 a = w >> 24;
    const I32 empty = a == 0;
    if (!lanes::anyIn<L>(~empty)) {
        // Only alpha is written; a world already cleared is not written at all.
        const U32 d = lanes::load<U32>(dst);
        if (lanes::anyIn<L>(d & 0xFFu)) lanes::store(dst, d & ~0xFFu);
        return;
    }
    U32 out;
    if (!lanes::anyIn<L>(a != 255)) {
        // Opaque: every quotient is the colour itself, so the bytes only swap.
        out = a | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
    } else {
        const typename L::F32 divisor = divisorOf<L>(a);
        out = a | unpremultiplied8<L>((w >> 16) & 0xFFu, divisor) << 8 |
              unpremultiplied8<L>((w >> 8) & 0xFFu, divisor) << 16 | unpremultiplied8<L>(w & 0xFFu, divisor) << 24;
        if (lanes::anyIn<L>(empty)) out = empty ? lanes::load<U32>(dst) & ~0xFFu : out;
    }
    lanes::store(dst, out);
}

// Blocks of a group are tested together for an empty surface.
constexpr int groupBlocks = 4;

// Whether every surface pixel of the group at `src` is empty; if so the group is
// done as convertBlock8 does it, only the alpha of the world pixels cleared.
template <typename L>
[[gnu::always_inline]] inline bool emptyGroup8(const uint32_t* src, PF_Pixel* dst) {
    using U32 = typename L::U32;
    U32 shown = {};
    for (int k = 0; k < groupBlocks; ++k) shown |= lanes::load<U32>(src + k * L::count);
    if (lanes::anyIn<L>(shown >> 24)) return false;
    U32 d[groupBlocks], alpha = {};
    for (int k = 0; k < groupBlocks; ++k) {
        d[k] = lanes::load<U32>(dst + k * L::count);
        alpha |= d[k] & 0xFFu;
    }
    if (lanes::anyIn<L>(alpha))
        for (int k = 0; k < groupBlocks; ++k) lanes::store(dst + k * L::count, d[k] & ~0xFFu);
    return true;
}

using U32 = Narrow::U32;
using I32 = Narrow::I32;

using ToDoubles = Narrow::F64 (*)(I32);
[[gnu::always_inline]] inline Narrow::F64 toDoubles(I32 v) { return lanes::convert<Narrow::F64>(v); }

// trunc(v x 128.50196) in doubles, as the plain converter; v x 128.5 < 2^31.
template <ToDoubles widen>
[[gnu::always_inline]] inline U32 scaledTo16(I32 v) {
    return reinterpret_cast<U32>(lanes::convert<I32>(widen(v) * scale16)) & 0xFFFFu;
}

// Two 32-bit lanes per PF_Pixel16: alpha and red, then green and blue.
template <ToDoubles widen>
[[gnu::always_inline]] inline void convertBlock16(const uint32_t* src, PF_Pixel16* dst) {
    const U32 w = lanes::load<U32>(src);
    const U32 a = w >> 24;
    const I32 empty = a == 0;
    if (lanes::all(empty)) return;
    const Narrow::F32 divisor = divisorOf<Narrow>(a);
    const U32 alphaRed = scaledTo16<widen>(reinterpret_cast<I32>(a)) |
                         scaledTo16<widen>(quotient255<Narrow>((w >> 16) & 0xFFu, divisor)) << 16;
    const U32 greenBlue = scaledTo16<widen>(quotient255<Narrow>((w >> 8) & 0xFFu, divisor)) |
                          scaledTo16<widen>(quotient255<Narrow>(w & 0xFFu, divisor)) << 16;
    U32 first = __builtin_shufflevector(alphaRed, greenBlue, 0, 4, 1, 5);
    U32 second = __builtin_shufflevector(alphaRed, greenBlue, 2, 6, 3, 7);
    if (lanes::any(empty)) {
        // Empty pixels keep the whole world pixel.
        const I32 emptyFirst = __builtin_shufflevector(empty, empty, 0, 0, 1, 1);
        const I32 emptySecond = __builtin_shufflevector(empty, empty, 2, 2, 3, 3);
        first = emptyFirst ? lanes::load<U32>(dst) : first;
        second = emptySecond ? lanes::load<U32>(dst + 2) : second;
    }
    lanes::store(dst, first);
    lanes::store(dst + 2, second);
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
    const U32 w = lanes::load<U32>(src);
    if (!lanes::any(w >> 24)) return;  // empty pixels keep the whole world pixel
    for (int k = 0; k < Narrow::count; ++k) {
        const uint32_t word = w[k], a = word >> 24;
        if (a == 0) continue;
        const double scale = floatScales.colour[a];
        dst[k] = PF_PixelFloat{floatScales.alpha[a], static_cast<float>(((word >> 16) & 0xFFu) * scale),
                               static_cast<float>(((word >> 8) & 0xFFu) * scale), static_cast<float>((word & 0xFFu) * scale)};
    }
}

// Whole blocks in place, in groups where `emptyGroup` can pass over a group of
// empty pixels at once; the last, partial block through a copy padded with empty pixels.
template <typename Pixel, int blockPixels, void (*convertBlock)(const uint32_t*, Pixel*),
          bool (*emptyGroup)(const uint32_t*, Pixel*) = nullptr>
[[gnu::always_inline]] inline A_Err convertRow(void* refcon, A_long y) {
    const cairoCopyInfo* info = static_cast<const cairoCopyInfo*>(refcon);
    const uint32_t* src = surfaceRow(info, y);
    Pixel* dst = worldRow<Pixel>(info, y);
    const A_long width = info->world->width;
    A_long x = 0;
    if constexpr (emptyGroup != nullptr) {
        constexpr int groupPixels = groupBlocks * blockPixels;
        for (; x + groupPixels <= width; x += groupPixels) {
            for (int line = 0; line < groupPixels; line += 16) {
                __builtin_prefetch(src + x + line + 256);
                __builtin_prefetch(dst + x + line + 1024 / sizeof(Pixel), 1);
            }
            if (emptyGroup(src + x, dst + x)) continue;
            for (int k = 0; k < groupPixels; k += blockPixels) convertBlock(src + x + k, dst + x + k);
        }
    }
    for (; x + blockPixels <= width; x += blockPixels) {
        // Rows stream in from memory; asking for both a kilobyte ahead keeps the loads from waiting.
        __builtin_prefetch(src + x + 256);
        __builtin_prefetch(dst + x + 1024 / sizeof(Pixel), 1);
        convertBlock(src + x, dst + x);
    }
    if (x < width) {
        const size_t rest = static_cast<size_t>(width - x);
        uint32_t words[blockPixels] = {};
        Pixel pixels[blockPixels] = {};
        std::memcpy(words, src + x, rest * sizeof *words);
        std::memcpy(pixels, dst + x, rest * sizeof *pixels);
        convertBlock(words, pixels);
        std::memcpy(dst + x, pixels, rest * sizeof *pixels);
    }
    return PF_Err_NONE;
}

}  // namespace

A_Err cairoCopy8Narrow(void* refcon, A_long /*thread_index*/, A_long i, A_long /*iterations*/) {
    return convertRow<PF_Pixel, Narrow::count, convertBlock8<Narrow>, emptyGroup8<Narrow>>(refcon, i);
}

// Flattened, so that the wide lanes' tests are inlined through the row loop.
[[gnu::flatten]] KNOTWISP_WIDE_LANES A_Err cairoCopy8Wide(void* refcon, A_long /*thread_index*/, A_long i,
                                                        A_long /*iterations*/) {
    return convertRow<PF_Pixel, lanes::Wide::count, convertBlock8<lanes::Wide>, emptyGroup8<lanes::Wide>>(refcon, i);
}

A_Err cairoCopy8(void* refcon, A_long thread_index, A_long i, A_long iterations) {
    return (lanes::wideLanesRun() ? cairoCopy8Wide : cairoCopy8Narrow)(refcon, thread_index, i, iterations);
}

A_Err cairoCopy16Narrow(void* refcon, A_long /*thread_index*/, A_long i, A_long /*iterations*/) {
    return convertRow<PF_Pixel16, Narrow::count, convertBlock16<toDoubles>>(refcon, i);
}

// The same four-pixel blocks; AVX2 holds their four doubles in one register
// instead of two, and widens their integers in one step. Flattened, so that
// the wide conversion is inlined through the row loop.
[[gnu::flatten]] KNOTWISP_WIDE_LANES A_Err cairoCopy16Wide(void* refcon, A_long /*thread_index*/, A_long i,
                                                         A_long /*iterations*/) {
    return convertRow<PF_Pixel16, Narrow::count, convertBlock16<lanes::wideToDoubles>>(refcon, i);
}

A_Err cairoCopy16(void* refcon, A_long thread_index, A_long i, A_long iterations) {
    return (lanes::wideLanesRun() ? cairoCopy16Wide : cairoCopy16Narrow)(refcon, thread_index, i, iterations);
}

A_Err cairoCopy32(void* refcon, A_long /*thread_index*/, A_long i, A_long /*iterations*/) {
    return convertRow<PF_PixelFloat, Narrow::count, convertBlock32>(refcon, i);
}

static_assert(sizeof(PF_Pixel) == 4 && sizeof(PF_Pixel16) == 8 && sizeof(PF_PixelFloat) == 16, "host pixel sizes");
