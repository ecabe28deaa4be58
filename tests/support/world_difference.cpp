#include "support/world_difference.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace emulator {
namespace {

inline A_u_char to8(A_u_char v) { return v; }
inline A_u_char to8(A_u_short v) {
    const unsigned c = std::min<unsigned>(v, PF_MAX_CHAN16);
    return static_cast<A_u_char>((c * 255u + PF_HALF_CHAN16) / PF_MAX_CHAN16);
}
inline A_u_char to8(float v) {
    if (!(v > 0.0f)) return 0;  // also catches NaN
    if (v >= 1.0f) return 255;
    return static_cast<A_u_char>(v * 255.0f + 0.5f);
}

template <typename Pixel>
void convertTo8(const PF_EffectWorld& src, OwnedWorld& dst) {
    for (int y = 0; y < src.height; ++y) {
        const Pixel* in = worldRow<Pixel>(src, y);
        PF_Pixel* out = dst.row<PF_Pixel>(y);
        for (int x = 0; x < src.width; ++x) {
            out[x] = PF_Pixel{to8(in[x].alpha), to8(in[x].red), to8(in[x].green), to8(in[x].blue)};
        }
    }
}

template <typename Channel>
double maxChannelDifference(const OwnedWorld& a, const OwnedWorld& b) {
    double worst = 0.0;
    const int n = a.width() * 4;
    for (int y = 0; y < a.height(); ++y) {
        const Channel* pa = a.row<Channel>(y);
        const Channel* pb = b.row<Channel>(y);
        for (int i = 0; i < n; ++i) {
            const double d = std::fabs(static_cast<double>(pa[i]) - static_cast<double>(pb[i]));
            if (!(d <= worst)) worst = d;  // a NaN on either side counts as the worst
        }
    }
    return worst;
}

}  // namespace

OwnedWorld toArgb32(const PF_EffectWorld& world, PF_PixelFormat format) {
    OwnedWorld out = OwnedWorld::create(world.width, world.height, PF_PixelFormat_ARGB32, true);
    switch (format) {
        case PF_PixelFormat_ARGB32: convertTo8<PF_Pixel>(world, out); break;
        case PF_PixelFormat_ARGB64: convertTo8<PF_Pixel16>(world, out); break;
        case PF_PixelFormat_ARGB128: convertTo8<PF_PixelFloat>(world, out); break;
        default: throw std::invalid_argument("unknown pixel format " + std::to_string(format));
    }
    return out;
}

double maxDifference(const OwnedWorld& a, const OwnedWorld& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format()) {
        throw std::invalid_argument("worlds differ in size or format");
    }
    switch (a.format()) {
        case PF_PixelFormat_ARGB32: return maxChannelDifference<A_u_char>(a, b);
        case PF_PixelFormat_ARGB64: return maxChannelDifference<A_u_short>(a, b);
        default: return maxChannelDifference<float>(a, b);
    }
}

int maxDifference8(const PF_EffectWorld& a, PF_PixelFormat aFormat, const PF_EffectWorld& b,
                   PF_PixelFormat bFormat) {
    if (a.width != b.width || a.height != b.height) throw std::invalid_argument("worlds differ in size");
    return static_cast<int>(maxDifference(toArgb32(a, aFormat), toArgb32(b, bFormat)));
}

int maxDifference8(const OwnedWorld& a, const OwnedWorld& b) {
    return maxDifference8(a.world(), a.format(), b.world(), b.format());
}

}  // namespace emulator
