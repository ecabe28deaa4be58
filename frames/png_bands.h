// A PNG's image data compressed in bands on several threads: each band of rows
// is filtered and deflated on its own, and the bands are joined with full
// flushes and one combined Adler-32 into a single valid zlib stream.
#pragma once

#include <functional>
#include <vector>

namespace frames {

struct PngRows {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 4;  // RGBA: 4 at 8 bits, 8 at 16 bits
    // Writes row y's bytes, as the PNG stores them, into out (width * bytesPerPixel).
    std::function<void(int y, unsigned char* out)> pack;
};

// The zlib stream of the filtered rows (a filter byte before each row). Bands
// have a fixed number of rows, so the bytes do not depend on `threads`. Each
// band's rows are stored unfiltered or all with the filter most of its sampled
// rows prefer, and deflated by the fast or the thorough engine (band_deflate.h),
// as trials on the sample choose.
std::vector<unsigned char> compressImageData(const PngRows& rows, int threads);

}  // namespace frames
