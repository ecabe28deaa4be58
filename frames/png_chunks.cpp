#include "frames/png_chunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace frames {
namespace {

constexpr std::size_t chunkBytes = 1 << 20;  // IDAT size: large, yet far from the format's limit

void putBigEndian32(unsigned char* out, std::uint32_t v) {
    out[0] = static_cast<unsigned char>(v >> 24);
    out[1] = static_cast<unsigned char>(v >> 16);
    out[2] = static_cast<unsigned char>(v >> 8);
    out[3] = static_cast<unsigned char>(v);
}

bool writeChunk(std::FILE* file, const char* type, const unsigned char* data, std::size_t size) {
    unsigned char head[8], tail[4];
    putBigEndian32(head, static_cast<std::uint32_t>(size));
    std::copy(type, type + 4, head + 4);
    uLong crc = crc32_z(crc32_z(0, nullptr, 0), head + 4, 4);
    if (size) crc = crc32_z(crc, data, size);
    putBigEndian32(tail, static_cast<std::uint32_t>(crc));
    return std::fwrite(head, 1, 8, file) == 8 && (size == 0 || std::fwrite(data, 1, size, file) == size) &&
           std::fwrite(tail, 1, 4, file) == 4;
}

}  // namespace

bool writePngChunks(std::FILE* file, int width, int height, int bitDepth, const std::vector<unsigned char>& imageData) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char header[13] = {};
    putBigEndian32(header, static_cast<std::uint32_t>(width));
    putBigEndian32(header + 4, static_cast<std::uint32_t>(height));
    header[8] = static_cast<unsigned char>(bitDepth);
    header[9] = 6;  // RGBA; compression, filter method and interlace stay 0
    bool ok = std::fwrite(signature, 1, 8, file) == 8 && writeChunk(file, "IHDR", header, sizeof header);
    for (std::size_t at = 0; ok && at < imageData.size(); at += chunkBytes)
        ok = writeChunk(file, "IDAT", imageData.data() + at, std::min(chunkBytes, imageData.size() - at));
    return ok && writeChunk(file, "IEND", nullptr, 0);
}

}  // namespace frames
