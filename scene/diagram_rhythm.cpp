#include "scene/diagram_rhythm.h"

#include "scene/param_paths.h"

namespace scene {

int markedVertices(const emulator::PathShape& mask) {
    return mask.segmentCount() + (mask.reportedOpen() ? 1 : 0);
}

A_long diagramDelay(const emulator::Layer& layer, std::size_t mask, double stagger, A_long timeStep) {
    // The effect truncates one step and counts it per vertex; so does the diagram.
    const auto step = static_cast<A_long>(static_cast<double>(timeStep) * stagger);
    A_long before = 0;
    for (std::size_t m = 1; m < mask && m <= layer.masks.size(); ++m) before += markedVertices(layer.masks[m - 1]);
    return before * step;
}

void delayDiagramCompletion(emulator::Host& host, const Scene& scene, std::size_t instance, long frame) {
    const EffectSettings& effect = scene.effects.at(instance);
    emulator::ParamStore& params = host.services().params();
    const int completion = paramIndex(params, "Animation > Completion");
    const int stagger = paramIndex(params, "Animation > Stagger (frames)");
    if (completion < 0 || stagger < 0) return;  // a module that times nothing
    const A_long step = host.services().settings().timeBase.timeStep;
    const A_long delay =
        effect.allMask < 2
            ? 0
            : diagramDelay(*scene.layer, effect.allMask, params.valueAt(stagger, static_cast<double>(frame)).number, step);
    params.setTimeOffset(completion, static_cast<double>(delay) / step);
}

}  // namespace scene
