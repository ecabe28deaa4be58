// The composite in integers: every result is the exact rational value rounded
// to nearest. The plain path computes the same value in doubles, whose error is
// far below the distance of any other rational result from a rounding
// boundary; the few results that lie at or next to a boundary (where the
// doubles may have gone either way) are taken from the plain path itself.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "emulator/worlds/composite_rows.h"

namespace emulator {
namespace {

using u64 = std::uint64_t;

// A quotient within 2^-20 of a whole number counts as at a boundary.
constexpr int marginBits = 20;

inline bool nearWhole(u64 remainder, u64 den) {
    return (remainder << marginBits) < den || ((den - remainder) << marginBits) < den;
}

// floor(num / den) with a floating-point estimate corrected by the exact
// remainder; `atBoundary` is set when the quotient is near a whole number.
inline u64 divide(u64 num, u64 den, double inverse, bool& atBoundary) {
    u64 q = static_cast<u64>(static_cast<double>(num) * inverse);
    auto r = static_cast<std::int64_t>(num - q * den);
    if (r < 0) {
        --q;
        r += static_cast<std::int64_t>(den);
    } else if (static_cast<u64>(r) >= den) {
        ++q;
        r -= static_cast<std::int64_t>(den);
    }
    atBoundary = atBoundary || nearWhole(static_cast<u64>(r), den);
    return q;
}

// A pixel as one machine word, its alpha channel (the first) in the low bits.
template <typename Pixel>
struct PixelWord;
template <>
struct PixelWord<PF_Pixel> {
    using Word = std::uint32_t;
    static constexpr Word alphaMask = 0xFFu;
};
template <>
struct PixelWord<PF_Pixel16> {
    using Word = std::uint64_t;
    static constexpr Word alphaMask = 0xFFFFu;
};

// Where nothing of the source shows the destination stays, or clears if it too
// is empty. Blocks of pixels go without branches, at about the speed of a copy.
// Returns the first pixel past the run of empty source pixels that starts at x.
template <typename Pixel>
int skipEmptySource(const Pixel* src, Pixel* dst, int x, int count) {
    using Word = typename PixelWord<Pixel>::Word;
    constexpr Word alphaMask = PixelWord<Pixel>::alphaMask;
    constexpr int blockPixels = 16;
    static_assert(sizeof(Word) == sizeof(Pixel), "a pixel is one word");
    for (; x + blockPixels <= count; x += blockPixels) {
        Word s[blockPixels], d[blockPixels];
        std::memcpy(s, src + x, sizeof s);
        Word shown = 0;
        for (int i = 0; i < blockPixels; ++i) shown |= s[i] & alphaMask;
        if (shown) break;
        std::memcpy(d, dst + x, sizeof d);
        for (int i = 0; i < blockPixels; ++i) d[i] = (d[i] & alphaMask) ? d[i] : 0;
        std::memcpy(dst + x, d, sizeof d);
    }
    for (; x < count && src[x].alpha == 0; ++x)
        if (dst[x].alpha == 0) dst[x] = Pixel{};
    return x;
}

template <typename Pixel, unsigned maxChannel, bool inFront, bool premultiplied>
void integerRow(const Pixel* src, Pixel* dst, int count, const CompositeRowMode& mode) {
    using Channel = decltype(Pixel{}.alpha);
    constexpr u64 M = maxChannel;
    const u64 O = mode.opacity;
    const bool opaqueReplaces = opaqueSourceReplaces(inFront, maxChannel);
    if (O == 0) {
        for (int x = 0; x < count; ++x)
            if (dst[x].alpha == 0) dst[x] = Pixel{};
        return;
    }
    for (int x = 0; x < count; ++x) {
        if (src[x].alpha == 0) {
            x = skipEmptySource(src, dst, x, count) - 1;
            continue;
        }
        const Pixel s = src[x];
        Pixel& d = dst[x];
        const u64 S = s.alpha;
        // A premultiplied source above white is out of range: left to the plain path.
        if (premultiplied && S > M) {
            compositeRowPlain(&s, &d, 1, mode);
            continue;
        }
        const u64 Sc = std::min(S, M), Ac = std::min<u64>(d.alpha, M);
        bool atBoundary = false;
        Pixel out;
        if (Ac == 0 || (opaqueReplaces && Sc == M && O == 255)) {
            // The source alone: its own colour, at its alpha scaled by the opacity.
            out.alpha = static_cast<Channel>(Ac == 0 ? (2 * Sc * O + 255) / 510 : M);
            auto colour = [&](u64 c) -> Channel {
                if (!premultiplied) return static_cast<Channel>(std::min(c, M));
                const u64 num = 2 * std::min(c, S) * M + S, den = 2 * S;
                atBoundary = atBoundary || nearWhole(num % den, den);
                return static_cast<Channel>(num / den);
            };
            out.red = colour(s.red);
            out.green = colour(s.green);
            out.blue = colour(s.blue);
        } else {
            // Weights of source and destination colour, over the common denominator 255 M^2.
            const u64 ws = inFront ? Sc * O * M : Sc * O * (M - Ac);
            const u64 wd = inFront ? Ac * (255 * M - Sc * O) : 255 * M * Ac;
            const u64 total = ws + wd;
            const u64 alphaNum = 2 * total + 255 * M;
            atBoundary = nearWhole(alphaNum % (510 * M), 510 * M);
            out.alpha = static_cast<Channel>(alphaNum / (510 * M));
            // Premultiplied: the source colour is c / S, so its weight per unit of c is M ws / S.
            const u64 wsPerColour = premultiplied ? M * (inFront ? O * M : O * (M - Ac)) : ws;
            const u64 den = 2 * total;
            const double inverse = 1.0 / static_cast<double>(den);
            auto colour = [&](u64 c, u64 dc) -> Channel {
                const u64 sc = premultiplied ? std::min(c, S) : std::min(c, M);
                const u64 num = 2 * (sc * wsPerColour + std::min(dc, M) * wd) + total;
                return static_cast<Channel>(divide(num, den, inverse, atBoundary));
            };
            out.red = colour(s.red, d.red);
            out.green = colour(s.green, d.green);
            out.blue = colour(s.blue, d.blue);
        }
        if (atBoundary)
            compositeRowPlain(&s, &d, 1, mode);
        else
            d = out;
    }
}

template <typename Pixel, unsigned maxChannel>
void integerRowFor(const Pixel* src, Pixel* dst, int count, const CompositeRowMode& mode) {
    if (mode.inFront)
        (mode.premultiplied ? integerRow<Pixel, maxChannel, true, true> : integerRow<Pixel, maxChannel, true, false>)(src, dst, count,
                                                                                                        mode);
    else
        (mode.premultiplied ? integerRow<Pixel, maxChannel, false, true> : integerRow<Pixel, maxChannel, false, false>)(
            src, dst, count, mode);
}

}  // namespace

void compositeRowInteger(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode) {
    integerRowFor<PF_Pixel, PF_MAX_CHAN8>(src, dst, count, mode);
}

void compositeRowInteger(const PF_Pixel16* src, PF_Pixel16* dst, int count, const CompositeRowMode& mode) {
    integerRowFor<PF_Pixel16, PF_MAX_CHAN16>(src, dst, count, mode);
}

}  // namespace emulator
