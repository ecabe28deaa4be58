// The background composited pixel by pixel by the plain rule: what
// compositeOverColor's table and shortcuts are held to.
#pragma once

#include "frames/background.h"

namespace frames {

void compositeOverColorPlain(emulator::OwnedWorld& frame, PF_Pixel color);

}  // namespace frames
