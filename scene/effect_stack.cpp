#include "scene/effect_stack.h"

#include "platform/input_error.h"
#include "scene/scene_effect.h"

namespace scene {

EffectStack::EffectStack(const std::string& modulePath, const Scene& scene, int iterationThreads) : scene_(scene) {
    for (std::size_t i = 0; i < scene.effects.size(); ++i) {
        hosts_.push_back(std::make_unique<emulator::Host>(modulePath));
        emulator::Host& host = *hosts_.back();
        if (iterationThreads > 0) host.services().setIterationThreads(iterationThreads);
        // The panel is updated at the scene's first frame, as `knotwisp panel` shows it.
        host.services().settings().currentFrame = static_cast<A_long>(scene.frames.first);
        try {
            applyScene(host, scene, i);
        } catch (const emulator::HostError& e) {
            throw platform::RenderFailure(place(i) + "applying the effect: " + e.what());
        }
        checkViolations(i, "applying the effect");
    }
}

std::string EffectStack::place(std::size_t instance) const {
    const std::string title = scene_.effects[instance].title;
    return scene_.label + ": " + (title.empty() ? "" : title + ": ");
}

void EffectStack::checkViolations(std::size_t instance, const std::string& during) {
    const auto violations = hosts_[instance]->services().violations();
    if (violations.empty()) return;
    std::string message = place(instance) + during + ": the effect broke the host's rules: " + violations.front();
    if (violations.size() > 1) message += " (and " + std::to_string(violations.size() - 1) + " more)";
    // Reported once: a host that keeps serving judges later commands on their own.
    hosts_[instance]->services().ledger().clearViolations();
    throw platform::RenderFailure(message);
}

emulator::OwnedWorld EffectStack::render(long frame) {
    const std::string during = "frame " + std::to_string(frame);
    std::unique_ptr<emulator::OwnedWorld> previous;
    if (scene_.footage && scene_.footage->moves()) {
        try {
            auto layer = scene_.footage->layerAt(frame);
            if (layer.get() != hosts_[0]->services().layer()) hosts_[0]->services().setLayer(std::move(layer));
        } catch (const emulator::ImageError& e) {
            throw platform::RenderFailure(scene_.label + ": " + during + ": " + e.what());
        }
    }
    for (std::size_t i = 0; i < hosts_.size(); ++i) {
        emulator::RenderResult result = hosts_[i]->render(static_cast<A_long>(frame), previous.get());
        if (result.err)
            throw platform::RenderFailure(place(i) + during + ": the effect failed to render: " + emulator::errorName(result.err) +
                                (result.err == PF_Err_OUT_OF_MEMORY ? ": memory ran out" : ""));
        checkViolations(i, during);
        // The host's record of the frame's calls has served its checks; kept, it
        // would grow with every frame of a long render (a few per vertex).
        hosts_[i]->services().callLog().clear();
        previous = std::make_unique<emulator::OwnedWorld>(std::move(result.output));
    }
    return std::move(*previous);
}

}  // namespace scene
