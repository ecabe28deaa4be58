// What every footage reader owes any bytes: an image within the size footage
// may have, or one ImageError; never a crash, a leak or memory the header
// merely claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "emulator/layers/png_image.h"  // the footage image, its limits and its error

template <typename Reader>
int checkFootageReader(const uint8_t* data, size_t size, Reader read) {
    if (size == 0) return 0;  // fmemopen takes no empty buffer
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    try {
        const emulator::RgbaImage image = read(file);
        if (image.width > emulator::maxImageSide || image.height > emulator::maxImageSide ||
            image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
            __builtin_trap();
    } catch (const emulator::ImageError&) {
    }
    std::fclose(file);
    return 0;
}
