#include "row_converters_plain.h"

#include "raster/converter_rows.h"

namespace {

using raster::scale16;
using raster::surfaceRow;
using raster::worldRow;

inline uint32_t unpremultiply8(uint32_t c, uint32_t a) {
    const uint32_t q = c * 255u / a;
    return q < 255u ? q : 255u;
}

// trunc(q x 128.50196). Through 32 bits so that a colour above its alpha (which
// cairo never produces) wraps instead of being undefined; q x 128.5 < 2^24.
inline A_u_short scaleTo16(uint32_t q) {
    return static_cast<A_u_short>(static_cast<uint32_t>(static_cast<double>(q) * scale16));
}

inline void convertPixel8(uint32_t word, PF_Pixel& dst) {
    const uint32_t a = word >> 24;
    // The alpha byte is written for every pixel, empty ones included.
    dst.alpha = static_cast<A_u_char>(a);
    if (a == 0) return;
    dst.red = static_cast<A_u_char>(unpremultiply8((word >> 16) & 0xFFu, a));
    dst.green = static_cast<A_u_char>(unpremultiply8((word >> 8) & 0xFFu, a));
    dst.blue = static_cast<A_u_char>(unpremultiply8(word & 0xFFu, a));
}

}  // namespace

A_Err cairoCopy8Plain(void* refcon, A_long /*thread_index*/, A_long i, A_long /*iterations*/) {
    const cairoCopyInfo* info = static_cast<const cairoCopyInfo*>(refcon);
    const uint32_t* src = surfaceRow(info, i);
    PF_Pixel* dst = worldRow<PF_Pixel>(info, i);
    const A_long width = info->world->width;
    for (A_long x = 0; x < width; ++x) convertPixel8(src[x], dst[x]);
    return PF_Err_NONE;
}

A_Err cairoCopy16Plain(void* refcon, A_long /*thread_index*/, A_long i, A_long /*iterations*/) {
    const cairoCopyInfo* info = static_cast<const cairoCopyInfo*>(refcon);
    const uint32_t* src = surfaceRow(info, i);
    PF_Pixel16* dst = worldRow<PF_Pixel16>(info, i);
    const A_long width = info->world->width;
    for (A_long x = 0; x < width; ++x) {
        const uint32_t word = src[x];
        const uint32_t a = word >> 24;
        if (a == 0) continue;
        PF_Pixel16 p;
        p.alpha = scaleTo16(a);
        // Quantised to 8 bits first, then scaled, without a clamp.
        p.red = scaleTo16(((word >> 16) & 0xFFu) * 255u / a);
        p.green = scaleTo16(((word >> 8) & 0xFFu) * 255u / a);
        p.blue = scaleTo16((word & 0xFFu) * 255u / a);
        dst[x] = p;
    }
    return PF_Err_NONE;
}

A_Err cairoCopy32Plain(void* refcon, A_long /*thread_index*/, A_long i, A_long /*iterations*/) {
    const cairoCopyInfo* info = static_cast<const cairoCopyInfo*>(refcon);
    const uint32_t* src = surfaceRow(info, i);
    PF_PixelFloat* dst = worldRow<PF_PixelFloat>(info, i);
    const A_long width = info->world->width;
    for (A_long x = 0; x < width; ++x) {
        const uint32_t word = src[x];
        const uint32_t a = word >> 24;
        if (a == 0) continue;
        const float alpha = static_cast<float>(a / 255.0);
        // Divided by the float-rounded alpha, widened back, so that C = A gives exactly 1.0.
        const double divisor = static_cast<double>(alpha);
        PF_PixelFloat p;
        p.alpha = alpha;
        p.red = static_cast<float>((((word >> 16) & 0xFFu) / 255.0) / divisor);
        p.green = static_cast<float>((((word >> 8) & 0xFFu) / 255.0) / divisor);
        p.blue = static_cast<float>(((word & 0xFFu) / 255.0) / divisor);
        dst[x] = p;
    }
    return PF_Err_NONE;
}
