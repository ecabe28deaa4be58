// A deflate encoder for a diagram's rows: it looks back only a pixel or two
// (4 and 8 bytes), takes the longest such repeat greedily, and writes one block
// of Huffman codes fitted to the band. Its bytes are a function of the input
// alone, which a frame's file must be.
#pragma once

#include <cstddef>
#include <vector>

namespace frames {

// A raw deflate stream of `size` bytes: ending in a final block when `final`,
// else byte-aligned by an empty stored block, so another stream may follow.
// Bytes that do not compress are stored.
std::vector<unsigned char> deflateRuns(const unsigned char* data, std::size_t size, bool final);

}  // namespace frames
