// Limits on outside input that more than one of the scene's readers hold to.
#pragma once

namespace scene {

// Text positions and mask vertices, in layer pixels.
constexpr double maxCoordinate = 1e6;

}  // namespace scene
