// How far apart two worlds are, for tests that hold one path's pixels to another's.
#pragma once

#include "emulator/worlds/owned_world.h"

namespace emulator {

// A copy of any world at 8 bits per channel: 16-bit channels scaled by
// 255/32768, float channels clamped to [0, 1] and scaled by 255, rounded.
OwnedWorld toArgb32(const PF_EffectWorld& world, PF_PixelFormat format);

// The largest difference of any channel of any pixel, in the worlds' own units
// (8-bit steps, 16-bit steps, or float). Throws std::invalid_argument unless
// the worlds agree in size and format.
double maxDifference(const OwnedWorld& a, const OwnedWorld& b);

// The largest channel difference in 8-bit steps after converting both worlds
// with toArgb32, so worlds of different depths compare. Throws
// std::invalid_argument unless the sizes agree.
int maxDifference8(const PF_EffectWorld& a, PF_PixelFormat aFormat, const PF_EffectWorld& b,
                   PF_PixelFormat bFormat);
int maxDifference8(const OwnedWorld& a, const OwnedWorld& b);

}  // namespace emulator
