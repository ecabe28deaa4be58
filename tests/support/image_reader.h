// Reading written frames back, for tests of what the command produced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/layers/png_image.h"

namespace cli::testing {

// The 8-bit PNG reader lives with the emulator's footage loading; these names
// let checks of written frames find every reader here.
using emulator::ImageError;
using emulator::readPng;
using emulator::RgbaImage;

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

// An EXR's R, G, B, A as stored (colour premultiplied), row-major, as float.
struct ExrImage {
    int width = 0;
    int height = 0;
    bool half = false;  // whether the file stores half channels
    std::vector<float> rgba;
};

// Throws ImageError naming the file for a missing or unreadable file, or one
// without R, G, B and A channels.
ExrImage readExr(const std::string& path);

}  // namespace cli::testing
