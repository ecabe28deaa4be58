#include "frames/image_writer.h"

#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <vector>

#include "frames/png_bands.h"
#include "frames/png_chunks.h"
#include "platform/temporary_name.h"
#include "platform/unfinished_file.h"
#include "emulator/layers/png_error_trap.h"
#include "emulator/worlds/owned_world.h"

namespace frames {
namespace {

using emulator::worldRow;

constexpr bool isLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Its stage keeps to what the error trap allows (no objects with destructors).
struct PngWriter {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    emulator::PngErrorTrap trap;

    ~PngWriter() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

bool writeRows(PngWriter& w, png_uint_32 width, png_uint_32 height, int bitDepth, png_bytepp rows) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_init_io(w.png, w.file);
    png_set_IHDR(w.png, w.info, width, height, bitDepth, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows);
    png_write_end(w.png, nullptr);
    return true;
}

void requireSize(const PF_EffectWorld& world, const std::string& path) {
    if (world.width <= 0 || world.height <= 0) {
        throw ImageWriteError(path, "an image needs at least one pixel, the world is " +
                                        std::to_string(world.width) + "x" + std::to_string(world.height));
    }
}

FILE* openForWriting(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw ImageWriteError(path, std::strerror(errno));
    return file;
}

// A full disk shows only when the buffered bytes go out.
void closeWritten(std::FILE*& file, bool wrote, const std::string& path) {
    const bool bad = !wrote || std::ferror(file) != 0;
    const int closed = std::fclose(file);
    file = nullptr;
    if (bad || closed != 0) throw ImageWriteError(path, std::strerror(errno));
}

using RowPacker = std::function<void(int y, unsigned char* out)>;

// Rows of RGBA, 8-bit or big-endian 16-bit channels, as `pack` writes them.
void writePngRows(const RowPacker& pack, int width, int height, int bitDepth, const std::string& path,
                  const PngOptions& options) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4 * (bitDepth / 8);
    if (!options.libpngDefaults) {
        std::vector<unsigned char> data;
        try {
            data = compressImageData(PngRows{width, height, 4 * (bitDepth / 8), pack}, options.threads);
        } catch (const std::exception& e) {
            throw ImageWriteError(path, e.what());
        }
        std::FILE* file = openForWriting(path);
        const bool wrote = writePngChunks(file, width, height, bitDepth, data);
        closeWritten(file, wrote, path);
        return;
    }
    std::vector<png_byte> bytes(rowBytes * height);
    for (int y = 0; y < height; ++y) pack(y, bytes.data() + y * rowBytes);
    PngWriter w;
    w.file = openForWriting(path);
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w.trap, emulator::onPngError, emulator::onPngWarning);
    if (w.png) w.info = png_create_info_struct(w.png);
    if (!w.png || !w.info) throw ImageWriteError(path, "out of memory");

    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = bytes.data() + y * rowBytes;
    if (!writeRows(w, width, height, bitDepth, rows.data())) throw ImageWriteError(path, w.trap.message);
    closeWritten(w.file, true, path);
}

inline void putBigEndian16(png_byte* out, unsigned v) {
    out[0] = static_cast<png_byte>(v >> 8);
    out[1] = static_cast<png_byte>(v & 0xFF);
}

inline unsigned widen16(A_u_short v) {
    return (std::min<unsigned>(v, PF_MAX_CHAN16) * 65535u + PF_HALF_CHAN16) / PF_MAX_CHAN16;
}
inline unsigned widen16(float v) {
    if (!(v > 0.0f)) return 0;  // also catches NaN
    if (v >= 1.0f) return 65535;
    return static_cast<unsigned>(v * 65535.0f + 0.5f);
}

template <typename Pixel>
void packRgba16(const PF_EffectWorld& world, int y, png_byte* out) {
    const Pixel* in = worldRow<Pixel>(world, y);
    for (int x = 0; x < world.width; ++x, out += 8) {
        putBigEndian16(out, widen16(in[x].red));
        putBigEndian16(out + 2, widen16(in[x].green));
        putBigEndian16(out + 4, widen16(in[x].blue));
        putBigEndian16(out + 6, widen16(in[x].alpha));
    }
}

// A pixel's bytes alpha, red, green, blue become red, green, blue, alpha: one
// rotation of the pixel read as a 32-bit word, which the compiler vectorises.
void packRgba8(const PF_EffectWorld& world, int y, png_byte* out) {
    static_assert(sizeof(PF_Pixel) == 4 && offsetof(PF_Pixel, alpha) == 0 && offsetof(PF_Pixel, blue) == 3);
    const auto* in = reinterpret_cast<const unsigned char*>(worldRow<PF_Pixel>(world, y));
    for (int x = 0; x < world.width; ++x) {
        std::uint32_t argb;
        std::memcpy(&argb, in + 4 * x, 4);
        const std::uint32_t rgba = isLittleEndian ? argb >> 8 | argb << 24 : argb << 8 | argb >> 24;
        std::memcpy(out + 4 * x, &rgba, 4);
    }
}

// Rows as `pack` writes them, nothing else: what a clip's encoder reads.
void writeRawRows(const RowPacker& pack, int width, int height, int bytesPerPixel, const std::string& path) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    std::vector<unsigned char> row(rowBytes);
    std::FILE* file = openForWriting(path);
    bool wrote = true;
    for (int y = 0; y < height && wrote; ++y) {
        pack(y, row.data());
        wrote = std::fwrite(row.data(), 1, rowBytes, file) == rowBytes;
    }
    closeWritten(file, wrote, path);
}

RowPacker rgba16Packer(const PF_EffectWorld& world, PF_PixelFormat format, const std::string& path) {
    if (format == PF_PixelFormat_ARGB64)
        return [&world](int y, unsigned char* out) { packRgba16<PF_Pixel16>(world, y, out); };
    if (format == PF_PixelFormat_ARGB128)
        return [&world](int y, unsigned char* out) { packRgba16<PF_PixelFloat>(world, y, out); };
    throw ImageWriteError(path, "16-bit channels need a 16-bit or float world");
}

void removeQuietly(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

void writePng8(const PF_EffectWorld& world, const std::string& path, const PngOptions& options) {
    requireSize(world, path);
    writePngRows([&world](int y, unsigned char* out) { packRgba8(world, y, out); }, world.width, world.height, 8,
                 path, options);
}

void writePng16(const PF_EffectWorld& world, PF_PixelFormat format, const std::string& path,
                const PngOptions& options) {
    requireSize(world, path);
    writePngRows(rgba16Packer(world, format, path), world.width, world.height, 16, path, options);
}

void writeFrame(const PF_EffectWorld& world, PF_PixelFormat format, FrameFileType type, const std::string& path,
                const PngOptions& png, ExrEncoding exr) {
    bool suits = format == PF_PixelFormat_ARGB128;
    if (type == FrameFileType::Png8 || type == FrameFileType::Raw8) suits = format == PF_PixelFormat_ARGB32;
    if (type == FrameFileType::Png16 || type == FrameFileType::Raw16) suits = suits || format == PF_PixelFormat_ARGB64;
    if (!suits) throw ImageWriteError(path, "the world's pixel format does not suit this file type");

    const std::string temp = platform::temporaryPath(path);
    const platform::UnfinishedFile unfinished(temp);
    try {
        switch (type) {
            case FrameFileType::Png8: writePng8(world, temp, png); break;
            case FrameFileType::Png16: writePng16(world, format, temp, png); break;
            case FrameFileType::ExrHalf: writeExr(world, temp, true, exr); break;
            case FrameFileType::Raw8:
                writeRawRows([&world](int y, unsigned char* out) { packRgba8(world, y, out); }, world.width,
                             world.height, 4, temp);
                break;
            case FrameFileType::Raw16: writeRawRows(rgba16Packer(world, format, temp), world.width, world.height, 8, temp); break;
        }
    } catch (const ImageWriteError& e) {
        removeQuietly(temp);
        throw ImageWriteError(path, e.reason());
    } catch (...) {
        removeQuietly(temp);
        throw;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        removeQuietly(temp);
        throw ImageWriteError(path, reason);
    }
}

}  // namespace frames
