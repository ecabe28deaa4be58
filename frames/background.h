// A scene's background: the finished frame composited over one colour, so a
// scene can come out opaque.
#pragma once

#include "emulator/worlds/owned_world.h"

namespace frames {

// Puts `frame` (straight alpha, any of the three depths) over `color` in place;
// a transparent colour leaves it as it is.
void compositeOverColor(emulator::OwnedWorld& frame, PF_Pixel color);

// The plain rule, one pixel at each depth: what every path of
// compositeOverColor gives, and what tests hold it to.
PF_Pixel overColor(PF_Pixel p, PF_Pixel color);
PF_Pixel16 overColor(PF_Pixel16 p, PF_Pixel color);
PF_PixelFloat overColor(PF_PixelFloat p, PF_Pixel color);

}  // namespace frames
