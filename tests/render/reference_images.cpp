#include "reference_images.h"

#include <algorithm>
#include <cmath>

#include "support/image_reader.h"
#include "frames/image_writer.h"
#include "emulator/worlds/owned_world.h"

namespace cli::testing {

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

Picture readPicture(const std::string& path) {
    Picture p;
    if (endsWith(path, ".exr")) {
        const ExrImage exr = readExr(path);
        p.width = exr.width, p.height = exr.height, p.rgba = exr.rgba;
        return p;
    }
    const RgbaImage16 png = readPng16(path);
    p.width = png.width, p.height = png.height;
    p.rgba.resize(png.rgba.size());
    for (std::size_t i = 0; i < png.rgba.size(); i += 4) {
        // PNG colours are straight, so they are scaled by alpha here: red 65535 at alpha 32768
        // becomes about 0.5. EXR values above are taken as stored.
        const float a = png.rgba[i + 3] / 65535.0f;
        for (int c = 0; c < 3; ++c) p.rgba[i + c] = png.rgba[i + c] / 65535.0f * a;
        p.rgba[i + 3] = a;
    }
    return p;
}

Comparison compare(const Picture& actual, const Picture& expected, float tolerance) {
    Comparison c;
    c.sameSize = actual.width == expected.width && actual.height == expected.height;
    // The counts stay at zero here, so callers must look at sameSize before reading them.
    if (!c.sameSize) return c;
    for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
        float worst = 0;
        for (int k = 0; k < 4; ++k) worst = std::max(worst, std::fabs(actual.rgba[i + k] - expected.rgba[i + k]));
        c.maxDifference = std::max(c.maxDifference, worst);
        if (worst > tolerance) ++c.pixelsOver;
    }
    return c;
}

void writeDifference(const Picture& actual, const Picture& expected, const std::string& path) {
    if (actual.width != expected.width || actual.height != expected.height) return;
    auto world = emulator::OwnedWorld::create(actual.width, actual.height, PF_PixelFormat_ARGB32, true);
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * actual.width + x) * 4;
            auto level = [&](int k) {
                return static_cast<A_u_char>(std::min(255.0f, std::fabs(actual.rgba[i + k] - expected.rgba[i + k]) * 255 * 8));
            };
            PF_Pixel& px = world.at<PF_Pixel>(x, y);
            px.alpha = 255, px.red = std::max(level(0), level(3)), px.green = level(1), px.blue = level(2);
        }
    frames::writeFrame(world.world(), world.format(), frames::FrameFileType::Png8, path);
}

}  // namespace cli::testing
