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

}  // namespace studio
