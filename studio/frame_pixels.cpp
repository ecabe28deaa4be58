#include "studio/frame_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

std::string runLengthEncoded(const std::vector<std::uint8_t>& rgba) {
    const std::size_t count = rgba.size() / 4;
    auto pixel = [&](std::size_t i) {
        std::uint32_t v;
        std::memcpy(&v, rgba.data() + 4 * i, 4);
        return v;
    };
    std::string out;
    out.reserve(64 * 1024);
    auto header = [&](std::uint32_t v) {
        const char bytes[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                               static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
        out.append(bytes, 4);
    };
    auto pixels = [&](std::size_t from, std::size_t n) {
        out.append(reinterpret_cast<const char*>(rgba.data()) + 4 * from, 4 * n);
    };
    // A shorter run travels as it is: a header and its pixel cost as much as two pixels.
    constexpr std::size_t shortestRun = 3;
    std::size_t literalStart = 0;
    for (std::size_t i = 0; i < count;) {
        const std::uint32_t first = pixel(i);
        std::size_t run = 1;
        while (i + run < count && run < 0x7fffffff && pixel(i + run) == first) ++run;
        if (run >= shortestRun) {
            if (i > literalStart) header(static_cast<std::uint32_t>(i - literalStart)), pixels(literalStart, i - literalStart);
            header(0x80000000u | static_cast<std::uint32_t>(run));
            pixels(i, 1);
            literalStart = i + run;
        }
        i += run;
    }
    if (count > literalStart) header(static_cast<std::uint32_t>(count - literalStart)), pixels(literalStart, count - literalStart);
    return out;
}

}  // namespace studio
