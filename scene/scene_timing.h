// The timing of each of a scene's effect entries as `knotwisp timing` reports
// it: an instance on its own, or the copies of a "Mask": "all" entry as one
// diagram, one path per mask.
#pragma once

#include <string>
#include <vector>

#include "scene/reveal_timing.h"
#include "scene/scene.h"

namespace scene {

struct EntryTiming {
    std::string title;  // where the entry sits: "effect", "effects[1]"
    RevealTiming timing;
};

// Applies each instance in a host of its own and measures it at the scene's
// first frame. Throws InputError, RenderFailure or emulator::ModuleError.
std::vector<EntryTiming> measureSceneTiming(const std::string& modulePath, const Scene& scene);

}  // namespace scene
