// A scene's background: the finished frame composited over one colour, so a
// scene can come out opaque.
#pragma once

#include "emulator/worlds/owned_world.h"

namespace frames {

// Puts `frame` (straight alpha, any of the three depths) over `color` in place;
// a transparent colour leaves it as it is.
void compositeOverColor(emulator::OwnedWorld& frame, PF_Pixel color);

// The same, pixel by pixel by the plain rule: what the fast paths are held to.
void compositeOverColorPlain(emulator::OwnedWorld& frame, PF_Pixel color);

}  // namespace frames
