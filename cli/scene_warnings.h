// What a scene dropped without failing, shown once before anything renders.
#pragma once

#include <ostream>

#include "cli/scene.h"

namespace cli {

// "warning: scene.json: layer.svg: logo.svg: skipped elements ..." one line each.
void printWarnings(const Scene& scene, std::ostream& out);

}  // namespace cli
