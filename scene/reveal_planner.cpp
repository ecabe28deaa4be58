#include "scene/reveal_planner.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/input_error.h"
#include "scene/reveal_timing.h"
#include "scene/scene_timing.h"
#include "scene/scene.h"

namespace scene {

namespace {

class Trial {
public:
    Trial(Json& scene, const std::string& label, const std::filesystem::path& baseDir, const std::string& modulePath)
        : scene_(scene), label_(label), baseDir_(baseDir), timer_(modulePath) {}

    // The frame the diagram is complete at with these values, or `never`.
    long complete(long reveal, double stagger) {
        Json& effect = scene_["effect"];
        effect["Animation > Enable"] = true;
        effect["Animation > Completion"] = Json{{"keyframes", Json::array({Json::array({0, 0}), Json::array({reveal, 100})})}};
        effect["Animation > Stagger (frames)"] = stagger;
        const Scene scene = parseScene(scene_.dump(), label_, baseDir_, "scene");
        const RevealTiming timing = timer_.measure(scene).front().timing;
        vertices_ = 0;
        for (const PathTiming& path : timing.paths) vertices_ += path.vertices;
        return timing.complete == neverChanges ? never : timing.complete;
    }

    long vertices() const { return vertices_; }

private:
    Json& scene_;
    std::string label_;
    std::filesystem::path baseDir_;
    SceneTimer timer_;
    long vertices_ = 0;
};

double roundedDown(double value, double places) {
    const double scale = std::pow(10.0, places);
    return std::floor(value * scale) / scale;
}

}  // namespace

RevealPlan planReveal(Json& scene, const std::string& label, const std::filesystem::path& baseDir,
                      const std::string& modulePath, long completeAt) {
    if (completeAt < 1) throw platform::InputError(label + ": a reveal completes at frame 1 or later, not " + std::to_string(completeAt));
    Trial trial(scene, label, baseDir, modulePath);

    // A third of the time for each vertex's own reveal, the rest spread over
    // the stagger; a stagger of one frame shows how far it spreads.
    RevealPlan plan;
    plan.reveal = std::max(1L, std::lround(completeAt / 3.0));
    const long spreadAtOne = trial.complete(plan.reveal, 1) - plan.reveal;
    plan.vertices = trial.vertices();
    if (spreadAtOne > 0)
        plan.stagger = std::clamp(roundedDown(double(completeAt - plan.reveal) / double(spreadAtOne), 3), smallestStagger,
                                  500.0);

    // Moving the last keyframe moves the completion frame by as many frames;
    // where the reveal would shrink to nothing, the stagger gives way, down to
    // its smallest step.
    for (int attempt = 0; attempt < 12; ++attempt) {
        plan.complete = trial.complete(plan.reveal, plan.stagger);
        if (plan.complete == completeAt) return plan;
        plan.reveal += completeAt - plan.complete;
        if (plan.reveal >= 1) continue;
        plan.reveal = 1;
        if (plan.stagger <= smallestStagger) {
            // Too many vertices for the frames: each keeps the reveal asked
            // for, one smallest step after another, and the whole takes longer.
            plan.reveal = std::max(1L, std::lround(completeAt / 3.0));
            plan.complete = trial.complete(plan.reveal, smallestStagger);
            plan.stagger = smallestStagger;
            plan.lengthened = true;
            return plan;
        }
        plan.stagger = std::max(smallestStagger, roundedDown(plan.stagger * 0.9, 3));
    }
    throw platform::InputError("--duration " + std::to_string(completeAt) + ": no keyframes and stagger complete the diagram "
                     "at that frame (the nearest found completes at frame " + std::to_string(plan.complete) + ")");
}

}  // namespace scene
