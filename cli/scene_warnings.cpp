/*
 * Prints the warnings a scene has gathered, one prefixed line each.
 */
#include "cli/scene_warnings.h"

namespace cli {

void printWarnings(const Scene& scene, std::ostream& out) {
    for (const std::string& warning : scene.warnings) out << "warning: " << warning << "\n";
}

}  // namespace cli
