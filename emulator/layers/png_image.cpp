#include "emulator/layers/png_image.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "emulator/layers/png_decoding.h"
#include "emulator/layers/png_error_trap.h"
#include "emulator/worlds/owned_world.h"

namespace emulator {
namespace {

// Its stages keep to what the error trap allows (no objects with destructors).
struct PngReader {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngErrorTrap trap;

    ~PngReader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

struct ClosedFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads the header and asks libpng for RGBA, at the depth `depth` asks for.
bool readHeader(PngReader& r, PngDepthRequest depth, PngLayout* layout) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_init_io(r.png, r.file);
    png_set_sig_bytes(r.png, 8);
    png_read_info(r.png, r.info);

    const int colourType = png_get_color_type(r.png, r.info);
    const int bitDepth = png_get_bit_depth(r.png, r.info);
    const bool hasTrns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
    if (hasTrns) png_set_tRNS_to_alpha(r.png);
    if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(r.png);
    depth(r.png, bitDepth, !(colourType & PNG_COLOR_MASK_ALPHA) && !hasTrns);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);

    layout->width = png_get_image_width(r.png, r.info);
    layout->height = png_get_image_height(r.png, r.info);
    layout->fileBitDepth = bitDepth;
    layout->rowbytes = png_get_rowbytes(r.png, r.info);
    layout->interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    return true;
}

// An interlaced image needs all its rows at once.
bool readAllRows(PngReader& r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_read_image(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

// Row by row into `pixels`, reserved for the whole image: memory is touched
// only for rows the file holds, so a short file costs what it holds.
bool readRowByRow(PngReader& r, std::vector<unsigned char>& pixels, std::size_t rowBytes, png_uint_32 height) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    for (png_uint_32 y = 0; y < height; ++y) {
        pixels.resize(pixels.size() + rowBytes);
        png_read_row(r.png, pixels.data() + y * rowBytes, nullptr);
    }
    png_read_end(r.png, nullptr);
    return true;
}

[[noreturn]] void fail(const std::string& path, const std::string& problem) {
    throw ImageError(path + ": " + problem);
}

// Footage is drawn at 8 bits: 16-bit files are scaled down.
void request8(png_structp png, int fileBitDepth, bool addAlpha) {
    if (fileBitDepth == 16) png_set_scale_16(png);
    if (addAlpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
}

// Every depth widened to 16 bits, in host byte order (the file stores big-endian).
void request16(png_structp png, int fileBitDepth, bool addAlpha) {
    if (fileBitDepth < 16) png_set_expand_16(png);
    if (addAlpha) png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    const std::uint16_t probe = 1;
    if (*reinterpret_cast<const std::uint8_t*>(&probe) == 1) png_set_swap(png);
}

std::unique_ptr<std::FILE, ClosedFile> openFile(const std::string& path) {
    std::unique_ptr<std::FILE, ClosedFile> file(std::fopen(path.c_str(), "rb"));
    if (!file) fail(path, std::string("cannot open: ") + std::strerror(errno));
    return file;
}

template <typename Pixel, typename Scale>
void placeImage(const RgbaImage& image, PF_EffectWorld& world, Scale scale) {
    // Only the overlap is copied: a larger image loses its right and bottom edges, and a larger
    // world keeps its other pixels.
    const int w = std::min(image.width, static_cast<int>(world.width));
    const int h = std::min(image.height, static_cast<int>(world.height));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
        Pixel* out = worldRow<Pixel>(world, y);
        // The source is RGBA and the world's pixels start with alpha, so in[3] goes first.
        for (int x = 0; x < w; ++x, in += 4) out[x] = Pixel{scale(in[3]), scale(in[0]), scale(in[1]), scale(in[2])};
    }
}

}  // namespace

PngLayout decodePng(std::FILE* file, const std::string& name, std::size_t channelBytes, PngDepthRequest depth,
                    std::vector<unsigned char>& pixels) {
    PngReader r;
    r.file = file;
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, r.file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        fail(name, "not a PNG file");
    }
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.trap, onPngError, onPngWarning);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info) fail(name, "out of memory");

    PngLayout layout;
    if (!readHeader(r, depth, &layout)) fail(name, std::string("corrupt PNG: ") + r.trap.message);
    if (layout.width > maxImageSide || layout.height > maxImageSide)
        fail(name, std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                       " pixels is larger than footage may be (" + std::to_string(maxImageSide) + " a side)");
    const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * 4 * channelBytes;
    if (layout.rowbytes != rowBytes) fail(name, "unexpected decoded row layout");

    bool read = false;
    if (layout.interlaced) {
        pixels.assign(rowBytes * layout.height, 0);
        std::vector<png_bytep> rows(layout.height);
        for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = pixels.data() + y * rowBytes;
        read = readAllRows(r, rows.data());
    } else {
        pixels.clear();
        pixels.reserve(rowBytes * layout.height);
        read = readRowByRow(r, pixels, rowBytes, layout.height);
    }
    if (!read) fail(name, std::string("corrupt PNG: ") + r.trap.message);
    return layout;
}

RgbaImage readPng(std::FILE* file, const std::string& name) {
    RgbaImage image;
    const PngLayout layout = decodePng(file, name, 1, request8, image.rgba);
    image.width = static_cast<int>(layout.width);
    image.height = static_cast<int>(layout.height);
    return image;
}

RgbaImage readPng(const std::string& path) {
    return readPng(openFile(path).get(), path);
}

void imageToWorld(const RgbaImage& image, PF_EffectWorld& world, PF_PixelFormat format) {
    switch (format) {
        case PF_PixelFormat_ARGB32:
            placeImage<PF_Pixel>(image, world, [](std::uint8_t v) { return static_cast<A_u_char>(v); });
            break;
        case PF_PixelFormat_ARGB64:
            placeImage<PF_Pixel16>(image, world, [](std::uint8_t v) {
                // Rounds v * PF_MAX_CHAN16 / 255 to the nearest integer by doubling it and adding
                // half of the divisor 510; v = 255 gives exactly PF_MAX_CHAN16.
                return static_cast<A_u_short>((2u * v * PF_MAX_CHAN16 + 255u) / 510u);
            });
            break;
        case PF_PixelFormat_ARGB128:
            placeImage<PF_PixelFloat>(image, world, [](std::uint8_t v) { return v / 255.0f; });
            break;
        // Other formats leave the world untouched.
        default:
            break;
    }
}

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
