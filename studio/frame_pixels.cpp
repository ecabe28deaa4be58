#include "studio/frame_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace studio {

namespace {

std::uint8_t from8(A_u_char v) { return v; }

std::uint8_t from16(A_u_short v) {
    return static_cast<std::uint8_t>((std::min<unsigned>(v, PF_MAX_CHAN16) * 255u + PF_HALF_CHAN16) / PF_MAX_CHAN16);
}

std::uint8_t fromFloat(float v) {
    if (!(v > 0)) return 0;
    return static_cast<std::uint8_t>(std::lround(std::min(v, 1.0f) * 255.0f));
}

template <typename Pixel, typename Convert>
void rgbaRow(const emulator::OwnedWorld& world, int y, std::uint8_t* out, Convert convert) {
    const Pixel* row = world.row<Pixel>(y);
    for (int x = 0; x < world.width(); ++x, out += 4) {
        out[0] = convert(row[x].red);
        out[1] = convert(row[x].green);
        out[2] = convert(row[x].blue);
        out[3] = convert(row[x].alpha);
    }
}

void header(std::string& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    out.append(bytes, 4);
}

void encodeRow(const std::uint8_t* rgba, std::size_t count, std::string& out) {
    auto pixel = [&](std::size_t i) {
        std::uint32_t v;
        std::memcpy(&v, rgba + 4 * i, 4);
        return v;
    };
    auto literal = [&](std::size_t from, std::size_t to) {
        if (to == from) return;
        header(out, static_cast<std::uint32_t>(to - from));
        out.append(reinterpret_cast<const char*>(rgba) + 4 * from, 4 * (to - from));
    };
    // A shorter run travels as it is: a header and its pixel cost as much as two pixels.
    constexpr std::size_t shortestRun = 3;
    std::size_t literalStart = 0;
    for (std::size_t i = 0; i < count;) {
        const std::uint32_t first = pixel(i);
        std::size_t run = 1;
        while (i + run < count && pixel(i + run) == first) ++run;
        if (run >= shortestRun) {
            literal(literalStart, i);
            header(out, 0x80000000u | static_cast<std::uint32_t>(run));
            out.append(reinterpret_cast<const char*>(rgba) + 4 * i, 4);
            literalStart = i + run;
        }
        i += run;
    }
    literal(literalStart, count);
}

}  // namespace

std::string encodedFrame(const emulator::OwnedWorld& world) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(world.width()) * 4);
    std::string out;
    out.reserve(64 * 1024);
    for (int y = 0; y < world.height(); ++y) {
        switch (world.format()) {
            case PF_PixelFormat_ARGB64: rgbaRow<PF_Pixel16>(world, y, row.data(), from16); break;
            case PF_PixelFormat_ARGB128: rgbaRow<PF_PixelFloat>(world, y, row.data(), fromFloat); break;
            default: rgbaRow<PF_Pixel>(world, y, row.data(), from8); break;
        }
        encodeRow(row.data(), static_cast<std::size_t>(world.width()), out);
    }
    return out;
}

}  // namespace studio
