#include "scene/scene_warnings.h"

namespace scene {

void printWarnings(const Scene& scene, std::ostream& out) {
    for (const std::string& warning : scene.warnings) out << "warning: " << warning << "\n";
}

}  // namespace scene
