#include "emulator/worlds/compositing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "emulator/iteration_pool.h"
#include "emulator/worlds/composite_rows.h"
#include "emulator/worlds/frame_passes.h"
#include "emulator/worlds/owned_world.h"
#include "emulator/worlds/streaming_stores.h"

namespace emulator {
namespace {

// A rect clipped against two worlds: source origin, destination origin, size.
struct Span {
    int sx, sy, dx, dy, w, h;
    bool empty() const { return w <= 0 || h <= 0; }
};

// Moves both corners together so the span stays inside [0, srcW) x [0, srcH)
// of the source and [0, dstW) x [0, dstH) of the destination.
Span clipSpan(Span s, int srcW, int srcH, int dstW, int dstH) {
    // A negative origin on either side pushes both forward by the same amount, so source and
    // destination pixels stay paired. With a = -3, b = 2, len = 10 and limits 8 and 20, shift is
    // 3: a becomes 0, b becomes 5, and len becomes min(7, 8, 15) = 7. The length can end up zero
    // or negative when nothing overlaps, which Span::empty catches.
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

// Whether a rect at (x, y) of w x h pixels is the whole of `world`: a full-frame pass.
bool coversWorld(const PF_EffectWorld& world, int x, int y, int w, int h) {
    return x == 0 && y == 0 && w == world.width && h == world.height;
}

// Counted in pixels, not bytes; a clipped 256 x 256 rect just reaches it.
constexpr long splitPixels = 64 * 1024;

// A composite's rows, handed to the iteration threads in bands.
struct RectJob {
    const PF_EffectWorld* src;
    PF_EffectWorld* dst;
    Span span;
    CompositeRowMode mode;
    const SourceRowSpan* sourceSpans;  // null: the whole source is read
    void (*rows)(const RectJob& job, int first, int last);
    int bands;
};

// Rows [first, last) of the span, on the fastest exact path of their depth.
template <typename Pixel>
void compositeRows(const RectJob& job, int first, int last) {
    const Span& s = job.span;
    for (int y = first; y < last; ++y) {
        const Pixel* in = worldRow<Pixel>(*job.src, s.sy + y) + s.sx;
        Pixel* out = worldRow<Pixel>(*job.dst, s.dy + y) + s.dx;
        if (!job.sourceSpans) {
            compositeRowLanes(in, out, s.w, job.mode);
            continue;
        }
        // Source pixels known to be zero bytes show nothing: only the destination is read there.
        const SourceRowSpan& known = job.sourceSpans[s.sy + y];
        const int a = std::clamp(known.first - s.sx, 0, s.w);
        const int b = std::clamp(known.last - s.sx, a, s.w);
        compositeRowEmptySource(out, a);
        if (b > a) compositeRowLanes(in + a, out + a, b - a, job.mode);
        compositeRowEmptySource(out + b, s.w - b);
    }
}

A_Err compositeBand(void* refcon, A_long, A_long band, A_long bands) {
    const RectJob& job = *static_cast<const RectJob*>(refcon);
    const long h = job.span.h;
    // Neighbouring bands share a boundary formula, so rows are neither skipped nor done twice even
    // when the height does not divide evenly. Ten rows in four bands give 0-2, 2-5, 5-7 and 7-10,
    // the end excluded.
    job.rows(job, static_cast<int>(h * band / bands), static_cast<int>(h * (band + 1) / bands));
    return 0;
}

template <typename Pixel>
Pixel scaledColour(const PF_Pixel& c);

template <>
PF_Pixel scaledColour<PF_Pixel>(const PF_Pixel& c) {
    return c;
}
template <>
PF_Pixel16 scaledColour<PF_Pixel16>(const PF_Pixel& c) {
    // Rounds v * 32768 / 255 to nearest by doubling both sides and adding the divisor 255. For v =
    // 128 that is 8388863 / 510 = 16448, and 255 lands exactly on 32768.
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
    // Transparent black, the usual fill, is all zero bytes.
    const bool zero = colour.alpha == 0 && colour.red == 0 && colour.green == 0 && colour.blue == 0;
    const std::size_t rowBytes = sizeof(Pixel) * static_cast<std::size_t>(r.right - r.left);
    // Decided once from the size of the whole rect, so all its rows are written the same way.
    const bool stream = worthStreaming(rowBytes * static_cast<std::size_t>(r.bottom - r.top));
    for (int y = r.top; y < r.bottom; ++y) {
        Pixel* row = worldRow<Pixel>(world, y);
        if (zero && stream)
            streamZero(row + r.left, rowBytes);
        else if (zero)
            std::memset(static_cast<void*>(row + r.left), 0, rowBytes);
        else
            std::fill(row + r.left, row + r.right, value);
    }
}

// Round-to-nearest of num / den for the premultiplied conversion.
inline unsigned roundedDiv(unsigned num, unsigned den) { return (2u * num + den) / (2u * den); }

template <typename Pixel>
Pixel fromPremultiplied(std::uint32_t word);

template <>
PF_Pixel fromPremultiplied<PF_Pixel>(std::uint32_t word) {
    // Zero alpha must leave early, because the channel lambda divides by it.
    const unsigned a = word >> 24;
    if (a == 0) return PF_Pixel{};
    // A channel above its alpha would pass 255 and wrap in the cast: 200 over alpha 100 gives 510,
    // which would be stored as 254, so it is capped first. In range, 64 over alpha 128 is 127.5
    // and rounds up to 128.
    auto c = [a](unsigned v) { return static_cast<A_u_char>(std::min(roundedDiv(v * 255u, a), 255u)); };
    return PF_Pixel{static_cast<A_u_char>(a), c((word >> 16) & 0xFF), c((word >> 8) & 0xFF), c(word & 0xFF)};
}
template <>
PF_Pixel16 fromPremultiplied<PF_Pixel16>(std::uint32_t word) {
    const unsigned a = word >> 24;
    if (a == 0) return PF_Pixel16{};
    // The colour goes straight from 8-bit premultiplied to 16-bit straight in one division, so it
    // is rounded once. The doubled product stays below 2^24, well inside 32 bits.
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
        // The row offset is widened before multiplying so a tall image cannot overflow int. Pixels
        // are read as whole words, so data and stride must keep each row 4-byte aligned.
        const auto* in = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        Pixel* out = worldRow<Pixel>(dst, y);
        for (int x = 0; x < width; ++x) out[x] = fromPremultiplied<Pixel>(in[x]);
    }
}

}  // namespace

PF_Err transferRect(const PF_EffectWorld& src, PF_PixelFormat srcFormat, const PF_Rect* srcRect,
                    const PF_CompositeMode& mode, PF_ModeFlags flags, int destX, int destY,
                    PF_EffectWorld& dst, PF_PixelFormat dstFormat, IterationPool* pool,
                    const SourceRowSpan* sourceSpans) {
    if (srcFormat != dstFormat || pixelSizeOf(srcFormat) == 0) return PF_Err_BAD_CALLBACK_PARAM;
    if (mode.xfer != PF_Xfer_IN_FRONT && mode.xfer != PF_Xfer_BEHIND) return PF_Err_BAD_CALLBACK_PARAM;
    if (flags != PF_MF_Alpha_PREMUL && flags != PF_MF_Alpha_STRAIGHT) return PF_Err_BAD_CALLBACK_PARAM;

    const PF_Rect r = srcRect ? *srcRect : wholeWorld(src);
    const Span span = clipSpan(Span{r.left, r.top, destX, destY, r.right - r.left, r.bottom - r.top}, src.width,
                               src.height, dst.width, dst.height);
    if (span.empty()) return PF_Err_NONE;
    const bool readsSource =
        !sourceSpans || std::any_of(sourceSpans + span.sy, sourceSpans + span.sy + span.h,
                                    [](const SourceRowSpan& r) { return !r.empty(); });
    if (readsSource && coversWorld(src, span.sx, span.sy, span.w, span.h)) passCount::sourceRead();
    if (coversWorld(dst, span.dx, span.dy, span.w, span.h)) passCount::composite();

    const CompositeRowMode rowMode{mode.xfer == PF_Xfer_IN_FRONT, flags == PF_MF_Alpha_PREMUL, mode.opacity};
    RectJob job{&src, &dst, span, rowMode, sourceSpans, nullptr, 1};
    switch (srcFormat) {
        case PF_PixelFormat_ARGB32: job.rows = compositeRows<PF_Pixel>; break;
        case PF_PixelFormat_ARGB64: job.rows = compositeRows<PF_Pixel16>; break;
        default: job.rows = compositeRows<PF_PixelFloat>; break;
    }
    // Rows are independent unless a world is composited onto itself; small rects are not worth the hand-over.
    const bool split = pool && pool->threadCount() > 1 && src.data != dst.data &&
                       static_cast<long>(span.w) * span.h >= splitPixels && !IterationPool::onWorkerThread();
    if (!split) {
        job.rows(job, 0, span.h);
        return PF_Err_NONE;
    }
    job.bands = std::min(span.h, pool->threadCount() * 4);
    pool->run(job.bands, &job, compositeBand);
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
    if (coversWorld(world, r.left, r.top, r.right - r.left, r.bottom - r.top)) {
        const bool zero = c.alpha == 0 && c.red == 0 && c.green == 0 && c.blue == 0;
        zero ? passCount::clear() : passCount::fill();
    }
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

    if (coversWorld(dst, span.dx, span.dy, span.w, span.h)) passCount::copy();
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
    if (coversWorld(dst, 0, 0, width, height)) passCount::conversion();
    switch (format) {
        case PF_PixelFormat_ARGB32: convertPremultiplied<PF_Pixel>(data, stride, width, height, dst); break;
        case PF_PixelFormat_ARGB64: convertPremultiplied<PF_Pixel16>(data, stride, width, height, dst); break;
        case PF_PixelFormat_ARGB128: convertPremultiplied<PF_PixelFloat>(data, stride, width, height, dst); break;
        default: break;
    }
}

}  // namespace emulator
