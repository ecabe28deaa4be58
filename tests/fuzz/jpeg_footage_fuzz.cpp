// JPEG footage: any bytes are either an image within the size footage may
// have or one ImageError, never a crash, a leak or memory the header merely
// claims.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "scene/footage/jpeg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;  // fmemopen takes no empty buffer
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    try {
        const emulator::RgbaImage image = scene::footage::readJpeg(file, "fuzz.jpg");
        if (image.width > emulator::maxImageSide || image.height > emulator::maxImageSide ||
            image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
            __builtin_trap();
    } catch (const emulator::ImageError&) {
    }
    std::fclose(file);
    return 0;
}
