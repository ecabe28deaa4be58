// A scene's effect instances as a host keeps a layer's effects: each its own
// applied effect with its own parameters, rendered in order, every instance
// taking the one before it as its input. The copies of a "Mask": "all" entry
// draw one diagram instead: the first on that input, each later one on a
// cleared copy of the layer, its result put over the diagram.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "emulator/host.h"

namespace scene {

class EffectStack {
public:
    // Loads the module for each instance and applies the scene's settings for
    // it. Throws InputError for bad settings, emulator::ModuleError for a
    // module that does not load and RenderFailure when the effect fails to apply.
    EffectStack(const std::string& modulePath, const Scene& scene, int iterationThreads);

    std::size_t size() const { return hosts_.size(); }
    emulator::Host& host(std::size_t instance) { return *hosts_.at(instance); }

    // The layer's frame after every instance. Throws RenderFailure.
    emulator::OwnedWorld render(long frame);

private:
    template <typename Input>
    emulator::OwnedWorld renderInstance(std::size_t instance, long frame, const Input& input);
    // Renders the instance on `cleared` and puts its marks over `diagram`.
    void drawOver(std::size_t instance, long frame, const emulator::SealedWorld& cleared, emulator::OwnedWorld& diagram);
    void checkViolations(std::size_t instance, const std::string& during);
    std::string place(std::size_t instance) const;

    const Scene& scene_;
    std::vector<std::unique_ptr<emulator::Host>> hosts_;
    // The cleared layer the later masks of an "all" entry draw on, kept from frame
    // to frame: the hosts only read it, so it is neither made nor copied per frame.
    std::unique_ptr<emulator::SealedWorld> cleared_;
};

}  // namespace scene
