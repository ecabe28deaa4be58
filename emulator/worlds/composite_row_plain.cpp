#include "emulator/worlds/composite_rows.h"

#include <algorithm>

namespace emulator {
namespace {

// Per-depth arithmetic: channels become fractions of white and back.
// Integer channels past white (16-bit values above 32768) read as white.
template <typename Channel, int maxValue>
struct IntegerDepth {
    using Real = double;
    static constexpr double maxChannel = maxValue;
    static constexpr double invMax = 1.0 / maxValue;
    static Channel store(double v) { return static_cast<Channel>(std::min(std::max(v * maxChannel + 0.5, 0.0), maxChannel)); }
    static double fraction(Channel c) { return std::min<unsigned>(c, maxValue) * invMax; }
    static double reciprocal(Channel a) { return 1.0 / a; }
    // A premultiplied value above its alpha is out of range and saturates.
    static double unpremultiplied(Channel c, double inverseAlpha) { return std::min(c * inverseAlpha, 1.0); }
};

template <typename Pixel>
struct Depth;
template <>
struct Depth<PF_Pixel> : IntegerDepth<A_u_char, PF_MAX_CHAN8> {};
template <>
struct Depth<PF_Pixel16> : IntegerDepth<A_u_short, PF_MAX_CHAN16> {};

// Float colour may run past white; only alpha is held to [0, 1].
template <>
struct Depth<PF_PixelFloat> {
    using Real = float;
    static float store(float v) { return v; }
    static float fraction(float c) { return c; }
    static float reciprocal(float a) { return 1.0f / a; }
    static float unpremultiplied(float c, float inverseAlpha) { return c * inverseAlpha; }
};

inline double alphaFraction(A_u_char a) { return Depth<PF_Pixel>::fraction(a); }
inline double alphaFraction(A_u_short a) { return Depth<PF_Pixel16>::fraction(a); }
inline float alphaFraction(float a) { return std::min(std::max(a, 0.0f), 1.0f); }

template <typename Pixel, bool inFront, bool premultiplied>
void compositeRow(const Pixel* src, Pixel* dst, int count, double opacity) {
    using D = Depth<Pixel>;
    using Real = typename D::Real;
    const Real op = static_cast<Real>(opacity);
    for (int x = 0; x < count; ++x) {
        const Pixel& s = src[x];
        Pixel& d = dst[x];
        const Real as = alphaFraction(s.alpha) * op;
        const Real ad = alphaFraction(d.alpha);
        if (as <= Real(0)) {
            // Nothing of the source shows: the destination stays, or clears if it too is empty.
            if (ad <= Real(0)) d = Pixel{};
            continue;
        }
        Real sr, sg, sb;
        if (premultiplied) {
            const Real inv = D::reciprocal(s.alpha);
            sr = D::unpremultiplied(s.red, inv);
            sg = D::unpremultiplied(s.green, inv);
            sb = D::unpremultiplied(s.blue, inv);
        } else {
            sr = D::fraction(s.red);
            sg = D::fraction(s.green);
            sb = D::fraction(s.blue);
        }
        if (ad <= Real(0)) {
            // Over an empty destination the source shows alone, whichever goes in front.
            d.alpha = D::store(as);
            d.red = D::store(sr);
            d.green = D::store(sg);
            d.blue = D::store(sb);
            continue;
        }
        if (inFront && as >= Real(1)) {
            // An opaque source simply replaces the destination.
            d.alpha = D::store(Real(1));
            d.red = D::store(sr);
            d.green = D::store(sg);
            d.blue = D::store(sb);
            continue;
        }
        const Real dr = D::fraction(d.red), dg = D::fraction(d.green), db = D::fraction(d.blue);
        // Weights of the source and destination colours in the result.
        Real ws, wd, aOut;
        if (inFront) {
            ws = as;
            wd = ad * (Real(1) - as);
        } else {
            wd = ad;
            ws = as * (Real(1) - ad);
        }
        aOut = ws + wd;
        const Real inv = Real(1) / aOut;
        d.alpha = D::store(aOut);
        d.red = D::store((sr * ws + dr * wd) * inv);
        d.green = D::store((sg * ws + dg * wd) * inv);
        d.blue = D::store((sb * ws + db * wd) * inv);
    }
}

template <typename Pixel>
void compositeRowAs(const Pixel* src, Pixel* dst, int count, const CompositeRowMode& mode) {
    const double opacity = mode.opacity / 255.0;
    if (mode.inFront)
        (mode.premultiplied ? compositeRow<Pixel, true, true> : compositeRow<Pixel, true, false>)(src, dst, count, opacity);
    else
        (mode.premultiplied ? compositeRow<Pixel, false, true> : compositeRow<Pixel, false, false>)(src, dst, count,
                                                                                                    opacity);
}

}  // namespace

void compositeRowPlain(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode) {
    compositeRowAs(src, dst, count, mode);
}
void compositeRowPlain(const PF_Pixel16* src, PF_Pixel16* dst, int count, const CompositeRowMode& mode) {
    compositeRowAs(src, dst, count, mode);
}
void compositeRowPlain(const PF_PixelFloat* src, PF_PixelFloat* dst, int count, const CompositeRowMode& mode) {
    compositeRowAs(src, dst, count, mode);
}

}  // namespace emulator
