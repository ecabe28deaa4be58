// Footage from PNG files: decoding to straight RGBA and placing it in a world.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostapi/pf_records.h"

namespace emulator {

// A file that cannot be read as an image; the message names the file.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Straight alpha, 8 bits per channel, row-major R, G, B, A.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// The largest side an image read from a file may have, as for a layer: a
// header can declare any size, and the pixels are held decoded.
constexpr long maxImageSide = 16384;

// Any colour type and bit depth, converted to RGBA (16-bit files rounded to
// 8 bits; missing alpha opaque). Throws ImageError, before decoding for an
// image larger than maxImageSide.
RgbaImage readPng(const std::string& path);
// The same from an open file; `name` names it in messages.
RgbaImage readPng(std::FILE* file, const std::string& name);

// Places the image at the top-left of the world, scaled to its depth and
// clipped to it.
void imageToWorld(const RgbaImage& image, PF_EffectWorld& world, PF_PixelFormat format);

// Straight alpha, 16 bits per channel (0-65535), row-major R, G, B, A.
// fileBitDepth is the depth the file stored, before widening.
struct RgbaImage16 {
    int width = 0;
    int height = 0;
    int fileBitDepth = 0;
    std::vector<std::uint16_t> rgba;
};

// As readPng but keeping 16 bits: lower depths are widened exactly (8-bit v
// becomes v * 257). Throws ImageError.
RgbaImage16 readPng16(const std::string& path);

}  // namespace emulator
