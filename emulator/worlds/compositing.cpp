#include "emulator/worlds/compositing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "emulator/worlds/owned_world.h"

namespace emulator {
namespace {

// Per-depth arithmetic: channels become fractions of white and back.
// Integer channels past white (16-bit values above 32768) read as white.
template <typename Channel, int kMaxValue>
struct IntegerDepth {
    using Real = double;
    static constexpr double kMax = kMaxValue;
    static constexpr double kInvMax = 1.0 / kMaxValue;
    static Channel store(double v) { return static_cast<Channel>(std::min(std::max(v * kMax + 0.5, 0.0), kMax)); }
    static double fraction(Channel c) { return std::min<unsigned>(c, kMaxValue) * kInvMax; }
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

template <typename Pixel, bool kInFront, bool kPremultiplied>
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
        if (kPremultiplied) {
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
        if (kInFront && as >= Real(1)) {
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
        if (kInFront) {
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
void compositeRect(const PF_EffectWorld& src, int sx, int sy, PF_EffectWorld& dst, int dx, int dy, int w, int h,
                   bool inFront, bool premultiplied, double opacity) {
    auto rowFn = inFront ? (premultiplied ? compositeRow<Pixel, true, true> : compositeRow<Pixel, true, false>)
                         : (premultiplied ? compositeRow<Pixel, false, true> : compositeRow<Pixel, false, false>);
    for (int y = 0; y < h; ++y) {
        rowFn(worldRow<Pixel>(src, sy + y) + sx, worldRow<Pixel>(dst, dy + y) + dx, w, opacity);
    }
}

// A rect clipped against two worlds: source origin, destination origin, size.
struct Span {
    int sx, sy, dx, dy, w, h;
    bool empty() const { return w <= 0 || h <= 0; }
};

// Moves both corners together so the span stays inside [0, srcW) x [0, srcH)
// of the source and [0, dstW) x [0, dstH) of the destination.
Span clipSpan(Span s, int srcW, int srcH, int dstW, int dstH) {
    auto clipAxis = [](int& a, int& b, int& len, int limitA, int limitB) {
        const int shift = std::max({0, -a, -b});
        a += shift;
        b += shift;
        len -= shift;
        len = std::min({len, limitA - a, limitB - b});
    };
    clipAxis(s.sx, s.dx, s.w, srcW, dstW);
    clipAxis(s.sy, s.dy, s.h, srcH, dstH);
    return s;
}

PF_Rect wholeWorld(const PF_EffectWorld& w) { return PF_Rect{0, 0, w.width, w.height}; }

template <typename Pixel>
Pixel scaledColour(const PF_Pixel& c);

template <>
PF_Pixel scaledColour<PF_Pixel>(const PF_Pixel& c) {
    return c;
}
template <>
PF_Pixel16 scaledColour<PF_Pixel16>(const PF_Pixel& c) {
    auto s = [](A_u_char v) { return static_cast<A_u_short>((2u * v * PF_MAX_CHAN16 + 255u) / 510u); };
    return PF_Pixel16{s(c.alpha), s(c.red), s(c.green), s(c.blue)};
}
template <>
PF_PixelFloat scaledColour<PF_PixelFloat>(const PF_Pixel& c) {
    auto s = [](A_u_char v) { return v / 255.0f; };
    return PF_PixelFloat{s(c.alpha), s(c.red), s(c.green), s(c.blue)};
}

template <typename Pixel>
void fillRect(PF_EffectWorld& world, const PF_Pixel& colour, const PF_Rect& r) {
    const Pixel value = scaledColour<Pixel>(colour);
    for (int y = r.top; y < r.bottom; ++y) {
        Pixel* row = worldRow<Pixel>(world, y);
        std::fill(row + r.left, row + r.right, value);
    }
}

// Round-to-nearest of num / den for the premultiplied conversion.
inline unsigned roundedDiv(unsigned num, unsigned den) { return (2u * num + den) / (2u * den); }

template <typename Pixel>
Pixel fromPremultiplied(std::uint32_t word);

template <>
PF_Pixel fromPremultiplied<PF_Pixel>(std::uint32_t word) {
    const unsigned a = word >> 24;
    if (a == 0) return PF_Pixel{};
    auto c = [a](unsigned v) { return static_cast<A_u_char>(std::min(roundedDiv(v * 255u, a), 255u)); };
    return PF_Pixel{static_cast<A_u_char>(a), c((word >> 16) & 0xFF), c((word >> 8) & 0xFF), c(word & 0xFF)};
}
template <>
PF_Pixel16 fromPremultiplied<PF_Pixel16>(std::uint32_t word) {
    const unsigned a = word >> 24;
    if (a == 0) return PF_Pixel16{};
    auto c = [a](unsigned v) {
        return static_cast<A_u_short>(std::min<unsigned>(roundedDiv(v * PF_MAX_CHAN16, a), PF_MAX_CHAN16));
    };
    return PF_Pixel16{static_cast<A_u_short>(roundedDiv(a * PF_MAX_CHAN16, 255u)), c((word >> 16) & 0xFF),
                      c((word >> 8) & 0xFF), c(word & 0xFF)};
}
template <>
PF_PixelFloat fromPremultiplied<PF_PixelFloat>(std::uint32_t word) {
    const unsigned a = word >> 24;
    if (a == 0) return PF_PixelFloat{};
    const float inv = 1.0f / static_cast<float>(a);
    auto c = [inv](unsigned v) { return std::min(static_cast<float>(v) * inv, 1.0f); };
    return PF_PixelFloat{a / 255.0f, c((word >> 16) & 0xFF), c((word >> 8) & 0xFF), c(word & 0xFF)};
}

template <typename Pixel>
void convertPremultiplied(const unsigned char* data, int stride, int width, int height, PF_EffectWorld& dst) {
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        Pixel* out = worldRow<Pixel>(dst, y);
        for (int x = 0; x < width; ++x) out[x] = fromPremultiplied<Pixel>(in[x]);
    }
}

}  // namespace

PF_Err transferRect(const PF_EffectWorld& src, PF_PixelFormat srcFormat, const PF_Rect* srcRect,
                    const PF_CompositeMode& mode, PF_ModeFlags flags, int destX, int destY,
                    PF_EffectWorld& dst, PF_PixelFormat dstFormat) {
    if (srcFormat != dstFormat || pixelSizeOf(srcFormat) == 0) return PF_Err_BAD_CALLBACK_PARAM;
    if (mode.xfer != PF_Xfer_IN_FRONT && mode.xfer != PF_Xfer_BEHIND) return PF_Err_BAD_CALLBACK_PARAM;
    if (flags != PF_MF_Alpha_PREMUL && flags != PF_MF_Alpha_STRAIGHT) return PF_Err_BAD_CALLBACK_PARAM;

    const PF_Rect r = srcRect ? *srcRect : wholeWorld(src);
    const Span span = clipSpan(Span{r.left, r.top, destX, destY, r.right - r.left, r.bottom - r.top}, src.width,
                               src.height, dst.width, dst.height);
    if (span.empty()) return PF_Err_NONE;

    const bool inFront = mode.xfer == PF_Xfer_IN_FRONT;
    const bool premultiplied = flags == PF_MF_Alpha_PREMUL;
    const double opacity = mode.opacity / 255.0;
    switch (srcFormat) {
        case PF_PixelFormat_ARGB32:
            compositeRect<PF_Pixel>(src, span.sx, span.sy, dst, span.dx, span.dy, span.w, span.h, inFront,
                                    premultiplied, opacity);
            break;
        case PF_PixelFormat_ARGB64:
            compositeRect<PF_Pixel16>(src, span.sx, span.sy, dst, span.dx, span.dy, span.w, span.h, inFront,
                                      premultiplied, opacity);
            break;
        default:
            compositeRect<PF_PixelFloat>(src, span.sx, span.sy, dst, span.dx, span.dy, span.w, span.h, inFront,
                                         premultiplied, opacity);
            break;
    }
    return PF_Err_NONE;
}

void fillWorld(PF_EffectWorld& world, PF_PixelFormat format, const PF_Pixel* colour, const PF_Rect* rect) {
    const PF_Pixel c = colour ? *colour : PF_Pixel{0, 0, 0, 0};
    PF_Rect r = rect ? *rect : wholeWorld(world);
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, world.width);
    r.bottom = std::min(r.bottom, world.height);
    if (r.right <= r.left || r.bottom <= r.top) return;
    switch (format) {
        case PF_PixelFormat_ARGB32: fillRect<PF_Pixel>(world, c, r); break;
        case PF_PixelFormat_ARGB64: fillRect<PF_Pixel16>(world, c, r); break;
        case PF_PixelFormat_ARGB128: fillRect<PF_PixelFloat>(world, c, r); break;
        default: break;
    }
}

PF_Err copyWorld(const PF_EffectWorld& src, PF_EffectWorld& dst, PF_PixelFormat format, const PF_Rect* srcRect,
                 const PF_Rect* dstRect) {
    const int pixelSize = pixelSizeOf(format);
    if (pixelSize == 0) return PF_Err_BAD_CALLBACK_PARAM;
    const PF_Rect s = srcRect ? *srcRect : wholeWorld(src);
    const PF_Rect d = dstRect ? *dstRect : wholeWorld(dst);
    if (s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const Span span = clipSpan(Span{s.left, s.top, d.left, d.top, s.right - s.left, s.bottom - s.top}, src.width,
                               src.height, dst.width, dst.height);
    if (span.empty()) return PF_Err_NONE;

    const std::size_t rowBytes = static_cast<std::size_t>(span.w) * pixelSize;
    auto rowAt = [pixelSize](const PF_EffectWorld& w, int x, int y) {
        return reinterpret_cast<unsigned char*>(w.data) + static_cast<std::ptrdiff_t>(y) * w.rowbytes +
               static_cast<std::ptrdiff_t>(x) * pixelSize;
    };
    // Within one world the rows may overlap: walk away from the overlap.
    const bool upward = src.data == dst.data && span.dy > span.sy;
    for (int i = 0; i < span.h; ++i) {
        const int y = upward ? span.h - 1 - i : i;
        std::memmove(rowAt(dst, span.dx, span.dy + y), rowAt(src, span.sx, span.sy + y), rowBytes);
    }
    return PF_Err_NONE;
}

void writePremultipliedArgb32(const unsigned char* data, int stride, int width, int height, PF_EffectWorld& dst,
                              PF_PixelFormat format) {
    width = std::min(width, static_cast<int>(dst.width));
    height = std::min(height, static_cast<int>(dst.height));
    if (width <= 0 || height <= 0) return;
    switch (format) {
        case PF_PixelFormat_ARGB32: convertPremultiplied<PF_Pixel>(data, stride, width, height, dst); break;
        case PF_PixelFormat_ARGB64: convertPremultiplied<PF_Pixel16>(data, stride, width, height, dst); break;
        case PF_PixelFormat_ARGB128: convertPremultiplied<PF_PixelFloat>(data, stride, width, height, dst); break;
        default: break;
    }
}

}  // namespace emulator
