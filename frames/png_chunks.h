// A PNG file around image data that is already compressed: signature, header,
// the data in IDAT chunks, end.
#pragma once

#include <cstdio>
#include <vector>

namespace frames {

// RGBA at `bitDepth` (8 or 16) bits, not interlaced. Returns false if a write failed.
bool writePngChunks(std::FILE* file, int width, int height, int bitDepth, const std::vector<unsigned char>& imageData);

}  // namespace frames
