// A rendered frame as the page draws it: tight rows of 8-bit RGBA with straight
// alpha, the layout of a canvas's ImageData.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/worlds/owned_world.h"

namespace studio {

// 8-bit worlds keep their exact bytes; deeper ones are rounded to 8 bits for display.
std::vector<std::uint8_t> rgba8(const emulator::OwnedWorld& world);

// The pixels as the page receives them: a diagram is mostly runs of one
// colour, so runs travel as one pixel. A sequence of little-endian 32-bit
// headers, each followed by pixels: a header with the top bit set is a run of
// (header & 0x7fffffff) copies of the one pixel after it; otherwise it counts
// the pixels that follow as they are.
std::string runLengthEncoded(const std::vector<std::uint8_t>& rgba);

}  // namespace studio
