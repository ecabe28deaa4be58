// What a scene dropped without failing, shown once before anything renders.
#pragma once

#include <ostream>

#include "scene/scene.h"

namespace scene {

// "warning: scene.json: layer.svg: logo.svg: skipped elements ..." one line each.
void printWarnings(const Scene& scene, std::ostream& out);

}  // namespace scene
