// JPEG footage, decoded with libjpeg-turbo to straight RGBA (opaque).
#pragma once

#include <string>

#include "emulator/layers/png_image.h"

namespace scene::footage {

// Greyscale and colour JPEGs; throws emulator::ImageError naming the file.
emulator::RgbaImage readJpeg(const std::string& path);

}  // namespace scene::footage
