// Reading written frames back, for tests of what the command produced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/layers/png_image.h"

namespace cli::testing {

// The PNG readers live with the emulator's footage loading and the clip
// encoder; these names let checks of written frames find every reader here.
using emulator::ImageError;
using emulator::readPng;
using emulator::RgbaImage;

using emulator::readPng16;
using emulator::RgbaImage16;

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
