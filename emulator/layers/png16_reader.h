// PNGs read at 16 bits a channel: frames written at 16 bits read back for
// clips, where readPng's 8 bits would lose them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emulator {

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
