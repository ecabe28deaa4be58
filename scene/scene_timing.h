// The timing of each of a scene's effect entries as `knotwisp timing` reports
// it: an instance on its own, or the copies of a "Mask": "all" entry as one
// diagram, one path per mask.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scene/reveal_timing.h"
#include "scene/scene.h"

namespace scene {

struct EntryTiming {
    std::string title;  // where the entry sits: "effect", "effects[1]"
    RevealTiming timing;
};

// Measures scenes at their first frame, each instance applied in a host of its
// own; the hosts are kept for the next scene, as a planner times many trials.
class SceneTimer {
public:
    explicit SceneTimer(std::string modulePath) : modulePath_(std::move(modulePath)) {}

    // Throws InputError, RenderFailure or emulator::ModuleError.
    std::vector<EntryTiming> measure(const Scene& scene);

private:
    RevealTiming measureInstance(const Scene& scene, std::size_t instance);

    std::string modulePath_;
    std::vector<std::unique_ptr<emulator::Host>> hosts_;
};

// The same, once. Throws as SceneTimer::measure.
std::vector<EntryTiming> measureSceneTiming(const std::string& modulePath, const Scene& scene);

}  // namespace scene
