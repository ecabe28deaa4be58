// JPEG footage, decoded with libjpeg-turbo to straight RGBA (opaque).
#pragma once

#include <cstdio>
#include <string>

#include "emulator/layers/png_image.h"

namespace scene::footage {

// Greyscale and colour JPEGs; throws emulator::ImageError naming the file,
// before decoding for an image larger than emulator::maxImageSide, and for a
// file that ends early or holds corrupt data.
emulator::RgbaImage readJpeg(const std::string& path);
// The same from an open file; `name` names it in messages.
emulator::RgbaImage readJpeg(std::FILE* file, const std::string& name);

}  // namespace scene::footage
