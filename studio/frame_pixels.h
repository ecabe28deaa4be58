// A rendered frame as the page draws it: tight rows of 8-bit RGBA with straight
// alpha, the layout of a canvas's ImageData.
#pragma once

#include <cstdint>
#include <vector>

#include "emulator/worlds/owned_world.h"

namespace studio {

// 8-bit worlds keep their exact bytes; deeper ones are rounded to 8 bits for display.
std::vector<std::uint8_t> rgba8(const emulator::OwnedWorld& world);

}  // namespace studio
