// A rendered frame as the page receives it: 8-bit RGBA with straight alpha,
// the layout of a canvas's ImageData, sent as runs, since a diagram is mostly
// runs of one colour.
#pragma once

#include <string>

#include "emulator/worlds/owned_world.h"

namespace studio {

// 8-bit worlds keep their exact bytes; deeper ones are rounded to 8 bits for
// display. The encoding, row by row: little-endian 32-bit headers, each
// followed by pixels; a header with the top bit set is a run of
// (header & 0x7fffffff) copies of the one pixel after it, otherwise it counts
// the pixels that follow as they are.
std::string encodedFrame(const emulator::OwnedWorld& world);

// The same encoding of a frame file of raw rows, as a worker writes it for a
// clip: RGBA with 8-bit channels or, with `sixteenBit`, big-endian 16-bit ones
// (rounded to 8 bits as a 16-bit world is). Throws std::length_error when the
// bytes are not `width` x `height` such pixels.
std::string encodedRawFrame(const std::string& raw, int width, int height, bool sixteenBit);

}  // namespace studio
