// One band of a PNG's image data deflated: a raw deflate stream that ends
// byte-aligned and not final, so the next band's stream can follow it, or, for
// the last band, in the final block.
#pragma once

#include <cstddef>
#include <vector>

namespace frames {

// Runs looks back no further than a pixel or two (runs_deflate.h): many times
// quicker than zlib, and smaller, on a diagram's runs of transparent or opaque
// pixels. Thorough is libdeflate at level 6: smaller than zlib at its default
// on footage, gradients and glyphs' edges, and still quicker. Both give bytes
// that depend on the input alone, not on the thread or the memory they run in.
enum class BandEngine { Runs, Thorough };

// Throws std::runtime_error when compression fails.
std::vector<unsigned char> deflateBand(const unsigned char* data, std::size_t size, BandEngine engine, bool final);

// The Adler-32 of `size` bytes, as the zlib stream's trailer adds them up.
unsigned long bandAdler32(const unsigned char* data, std::size_t size);

}  // namespace frames
