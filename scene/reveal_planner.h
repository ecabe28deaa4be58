// Choosing Completion's keyframes and the stagger so that a scene's whole
// diagram is complete at a given frame. The choice is measured, not derived:
// each candidate is applied and timed as `knotwisp timing` times it.
#pragma once

#include <filesystem>
#include <string>

#include "scene/scene_json.h"

namespace scene {

struct RevealPlan {
    long reveal = 0;     // Completion runs from 0 % at frame 0 to 100 % at this frame
    double stagger = 0;  // Animation > Stagger (frames)
    long complete = 0;   // the frame the whole diagram is complete at, as measured
    long vertices = 0;   // the marked vertices the stagger spreads over
    // More vertices than the smallest stagger step spreads over the frames
    // asked for: the reveal runs at that step and completes later.
    bool lengthened = false;
};

// The smallest stagger, in frames, that still delays one vertex after another:
// the effect truncates a step to the host's time units, a hundredth of a frame.
constexpr double smallestStagger = 0.01;

// Writes the plan into `scene`'s effect (Animation > Enable, Completion's
// keyframes, the stagger) and returns it. `label` and `baseDir` are as for
// parseScene. A scene of "Mask": "all" is timed as one diagram. Throws
// InputError when `completeAt` cannot be met.
RevealPlan planReveal(Json& scene, const std::string& label, const std::filesystem::path& baseDir,
                      const std::string& modulePath, long completeAt);

}  // namespace scene
