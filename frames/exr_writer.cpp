#include "frames/exr_writer.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfStandardAttributes.h>
#include <half.h>

#include <cmath>
#include <exception>
#include <vector>

#include "frames/image_writer.h"
#include "platform/input_error.h"
#include "emulator/worlds/owned_world.h"

namespace frames {

namespace {

template <typename Channel>
void writeChannels(const std::vector<Channel>& rgba, Imf::PixelType type, int width, int height,
                   const std::string& path) {
    Imf::Header header(width, height);
    header.compression() = Imf::ZIP_COMPRESSION;
    Imf::addChromaticities(header, Imf::Chromaticities());  // Rec. 709 primaries, D65 white: sRGB's
    const char* names[] = {"R", "G", "B", "A"};
    Imf::FrameBuffer frame;
    for (int c = 0; c < 4; ++c) {
        header.channels().insert(names[c], Imf::Channel(type));
        frame.insert(names[c], Imf::Slice(type, const_cast<char*>(reinterpret_cast<const char*>(rgba.data() + c)),
                                          4 * sizeof(Channel), 4 * sizeof(Channel) * width));
    }
    Imf::OutputFile file(path.c_str(), header);
    file.setFrameBuffer(frame);
    file.writePixels(height);
}

}  // namespace

ExrEncoding parseExrEncoding(const std::string& text, const std::string& option) {
    if (text == "linear") return ExrEncoding::Linear;
    if (text == "srgb") return ExrEncoding::Srgb;
    throw platform::InputError(option + " " + text + ": expected linear or srgb");
}

const char* exrEncodingName(ExrEncoding encoding) { return encoding == ExrEncoding::Srgb ? "srgb" : "linear"; }

float srgbToLinear(float v) {
    const float m = std::fabs(v);
    const float linear = m <= 0.04045f ? m / 12.92f : std::pow((m + 0.055f) / 1.055f, 2.4f);
    return v < 0 ? -linear : linear;
}

void writeExr(const PF_EffectWorld& floatWorld, const std::string& path, bool half, ExrEncoding encoding) {
    if (floatWorld.width <= 0 || floatWorld.height <= 0)
        throw ImageWriteError(path, "an image needs at least one pixel, the world is " +
                                        std::to_string(floatWorld.width) + "x" + std::to_string(floatWorld.height));
    // Worlds are straight; EXR colour is premultiplied, so colour is decoded
    // first and then scaled by alpha (fully transparent pixels become zero).
    const bool linear = encoding == ExrEncoding::Linear;
    const int w = floatWorld.width, h = floatWorld.height;
    std::vector<float> rgba(static_cast<std::size_t>(w) * h * 4);
    float* out = rgba.data();
    for (int y = 0; y < h; ++y) {
        const PF_PixelFloat* in = emulator::worldRow<PF_PixelFloat>(floatWorld, y);
        for (int x = 0; x < w; ++x, out += 4) {
            const float a = in[x].alpha;
            out[0] = (linear ? srgbToLinear(in[x].red) : in[x].red) * a;
            out[1] = (linear ? srgbToLinear(in[x].green) : in[x].green) * a;
            out[2] = (linear ? srgbToLinear(in[x].blue) : in[x].blue) * a;
            out[3] = a;
        }
    }
    try {
        if (half) {
            std::vector<::half> halves(rgba.begin(), rgba.end());
            writeChannels(halves, Imf::HALF, w, h, path);
        } else {
            writeChannels(rgba, Imf::FLOAT, w, h, path);
        }
    } catch (const std::exception& e) {
        throw ImageWriteError(path, e.what());
    }
}

}  // namespace frames
