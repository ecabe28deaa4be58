// The PNG decoder under readPng, open to readers that want another channel
// depth (the tests read written frames back at 16 bits through it).
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace emulator {

struct PngLayout {
    png_uint_32 width = 0, height = 0;
    int fileBitDepth = 0;  // as the file stores it
    std::size_t rowbytes = 0;
    bool interlaced = false;
};

// Asks libpng for the channel depth wanted, once palette, grey and
// transparency are already set to come out as RGBA; `addAlpha` is whether the
// file has no alpha, so an opaque one must be added at that depth.
using PngDepthRequest = void (*)(png_structp png, int fileBitDepth, bool addAlpha);

// Decodes any colour type from an open file into straight RGBA rows,
// row-major, `channelBytes` (what `depth` asks for: 1 or 2) per channel,
// 16-bit channels in host byte order only if `depth` swaps them. Throws
// ImageError naming `name`, before decoding for an image larger than
// maxImageSide.
PngLayout decodePng(std::FILE* file, const std::string& name, std::size_t channelBytes, PngDepthRequest depth,
                    std::vector<unsigned char>& pixels);

}  // namespace emulator
