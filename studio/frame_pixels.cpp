#include "studio/frame_pixels.h"

#include <algorithm>
#include <cmath>

namespace studio {

namespace {

std::uint8_t from16(A_u_short v) {
    return static_cast<std::uint8_t>((std::min<unsigned>(v, PF_MAX_CHAN16) * 255u + PF_HALF_CHAN16) / PF_MAX_CHAN16);
}

std::uint8_t fromFloat(float v) {
    if (!(v > 0)) return 0;
    return static_cast<std::uint8_t>(std::lround(std::min(v, 1.0f) * 255.0f));
}

template <typename Pixel, typename Convert>
void copyRows(const emulator::OwnedWorld& world, std::uint8_t* out, Convert convert) {
    for (int y = 0; y < world.height(); ++y) {
        const Pixel* row = world.row<Pixel>(y);
        for (int x = 0; x < world.width(); ++x, out += 4) {
            out[0] = convert(row[x].red);
            out[1] = convert(row[x].green);
            out[2] = convert(row[x].blue);
            out[3] = convert(row[x].alpha);
        }
    }
}

}  // namespace

std::vector<std::uint8_t> rgba8(const emulator::OwnedWorld& world) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(world.width()) * world.height() * 4);
    switch (world.format()) {
        case PF_PixelFormat_ARGB64: copyRows<PF_Pixel16>(world, out.data(), from16); break;
        case PF_PixelFormat_ARGB128: copyRows<PF_PixelFloat>(world, out.data(), fromFloat); break;
        default: copyRows<PF_Pixel>(world, out.data(), [](A_u_char v) { return v; }); break;
    }
    return out;
}

}  // namespace studio
