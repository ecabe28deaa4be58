#include "scene/effect_stack.h"

#include "platform/input_error.h"
#include "scene/diagram_rhythm.h"
#include "scene/scene_effect.h"
#include "emulator/worlds/compositing.h"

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

template <typename Input>
emulator::OwnedWorld EffectStack::renderInstance(std::size_t instance, long frame, const Input& input) {
    const std::string during = "frame " + std::to_string(frame);
    delayDiagramCompletion(*hosts_[instance], scene_, instance, frame);
    emulator::RenderResult result = hosts_[instance]->render(static_cast<A_long>(frame), input);
    if (result.err)
        throw platform::RenderFailure(place(instance) + during + ": the effect failed to render: " +
                                      emulator::errorName(result.err) +
                                      (result.err == PF_Err_OUT_OF_MEMORY ? ": memory ran out" : ""));
    checkViolations(instance, during);
    // The host's record of the frame's calls has served its checks; kept, it
    // would grow with every frame of a long render (a few per vertex).
    hosts_[instance]->services().callLog().clear();
    return std::move(result.output);
}

void EffectStack::drawOver(std::size_t instance, long frame, const emulator::SealedWorld& cleared,
                           emulator::OwnedWorld& diagram) {
    const emulator::OwnedWorld marks = renderInstance(instance, frame, cleared);
    PF_CompositeMode over{};
    over.xfer = PF_Xfer_IN_FRONT;
    over.opacity = 255;
    const PF_Err err = emulator::transferRect(marks.world(), marks.format(), nullptr, over, PF_MF_Alpha_STRAIGHT, 0, 0,
                                              diagram.world(), diagram.format(),
                                              &hosts_[instance]->services().iterationPool());
    if (err)
        throw platform::RenderFailure(place(instance) + "frame " + std::to_string(frame) +
                                      ": putting the mask's marks over the diagram: " + emulator::errorName(err));
}

emulator::OwnedWorld EffectStack::render(long frame) {
    std::unique_ptr<emulator::OwnedWorld> previous;
    if (scene_.footage && scene_.footage->moves()) {
        try {
            auto layer = scene_.footage->layerAt(frame);
            if (layer.get() != hosts_[0]->services().layer()) hosts_[0]->services().setLayer(std::move(layer));
        } catch (const emulator::ImageError& e) {
            throw platform::RenderFailure(scene_.label + ": frame " + std::to_string(frame) + ": " + e.what());
        }
    }
    // The later masks of an "all" entry draw on a cleared copy of the layer
    // (the host hands each its own copy), so the layer's own pixels come in
    // once, through the first mask, and each later mask adds only its marks.
    for (std::size_t i = 0; i < hosts_.size(); ++i) {
        // Everything else takes the one before it as its input, as a layer's effects chain.
        if (previous && scene_.effects[i].allMask > 1) {
            const PF_EffectWorld& size = previous->world();
            if (!cleared_ || cleared_->world().width != size.width || cleared_->world().height != size.height ||
                cleared_->format() != previous->format())
                cleared_ = std::make_unique<emulator::SealedWorld>(
                    emulator::OwnedWorld::create(previous->width(), previous->height(), previous->format(), true));
            drawOver(i, frame, *cleared_, *previous);
            continue;
        }
        previous = std::make_unique<emulator::OwnedWorld>(renderInstance(i, frame, previous.get()));
    }
    return std::move(*previous);
}

}  // namespace scene
