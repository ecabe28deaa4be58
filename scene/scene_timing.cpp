#include "scene/scene_timing.h"

#include <algorithm>

#include "scene/diagram_rhythm.h"
#include "scene/scene_effect.h"

namespace scene {

namespace {

// The masks' timings as one diagram: each mask a path of it, the whole from
// the first start to the last completion.
RevealTiming diagramOf(const std::vector<RevealTiming>& masks) {
    RevealTiming whole = masks.front();
    whole.source = "all " + std::to_string(masks.size()) + " masks";
    whole.paths.clear();
    whole.start = never;
    whole.complete = neverChanges;
    for (const RevealTiming& mask : masks) {
        whole.paths.insert(whole.paths.end(), mask.paths.begin(), mask.paths.end());
        whole.start = std::min(whole.start, mask.start);
        whole.complete = std::max(whole.complete, mask.complete);
    }
    return whole;
}

}  // namespace

RevealTiming SceneTimer::measureInstance(const Scene& scene, std::size_t instance) {
    while (hosts_.size() <= instance) hosts_.push_back(std::make_unique<emulator::Host>(modulePath_));
    emulator::Host& host = *hosts_[instance];
    applyScene(host, scene, instance);
    delayDiagramCompletion(host, scene, instance, scene.frames.first);
    return measureRevealTiming(host, scene);
}

std::vector<EntryTiming> measureSceneTiming(const std::string& modulePath, const Scene& scene) {
    return SceneTimer(modulePath).measure(scene);
}

std::vector<EntryTiming> SceneTimer::measure(const Scene& scene) {
    std::vector<EntryTiming> entries;
    for (std::size_t i = 0; i < scene.effects.size();) {
        const EffectSettings& effect = scene.effects[i];
        if (effect.allMask == 0) {
            entries.push_back({effect.path.text(), measureInstance(scene, i)});
            ++i;
            continue;
        }
        std::vector<RevealTiming> masks;
        for (std::size_t m = 0; m < effect.allMasks; ++m) masks.push_back(measureInstance(scene, i + m));
        entries.push_back({effect.path.text(), diagramOf(masks)});
        i += effect.allMasks;
    }
    return entries;
}

}  // namespace scene
