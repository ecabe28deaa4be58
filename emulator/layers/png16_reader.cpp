#include "emulator/layers/png16_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "emulator/layers/png_decoding.h"
#include "emulator/layers/png_image.h"

namespace emulator {
namespace {

// Every depth widened to 16 bits, in host byte order (the file stores big-endian).
void request16(png_structp png, int fileBitDepth, bool addAlpha) {
    if (fileBitDepth < 16) png_set_expand_16(png);
    if (addAlpha) png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    const std::uint16_t probe = 1;
    if (*reinterpret_cast<const std::uint8_t*>(&probe) == 1) png_set_swap(png);
}

struct ClosedFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

RgbaImage16 readPng16(const std::string& path) {
    const std::unique_ptr<std::FILE, ClosedFile> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw ImageError(path + ": cannot open: " + std::strerror(errno));
    std::vector<unsigned char> bytes;
    const PngLayout layout = decodePng(file.get(), path, 2, request16, bytes);
    RgbaImage16 image;
    image.width = static_cast<int>(layout.width);
    image.height = static_cast<int>(layout.height);
    image.fileBitDepth = layout.fileBitDepth;
    image.rgba.resize(bytes.size() / 2);
    std::memcpy(image.rgba.data(), bytes.data(), bytes.size());
    return image;
}

}  // namespace emulator
