// One process's renderer: the scene's effects applied in their own hosts,
// writing each frame it is asked for under its final name.
#pragma once

#include <memory>
#include <string>

#include "scene/effect_stack.h"
#include "frames/render_job.h"

namespace frames {

class FrameRenderer {
public:
    // Loads the module and applies the job's scene. Throws InputError for bad
    // input, emulator::ModuleError for a module that does not load and
    // RenderFailure when the effect fails to apply.
    explicit FrameRenderer(const RenderJob& job);
    // The same, for the job's scene as already read with job.scene().
    FrameRenderer(const RenderJob& job, scene::Scene scene);

    const scene::Scene& scene() const { return scene_; }

    // Renders and writes one frame; returns the file written. Throws RenderFailure.
    std::string render(long frame);
    // Renders one frame, over the scene's background, into a world of the
    // scene's depth. Throws RenderFailure.
    emulator::OwnedWorld renderWorld(long frame);

    // The hosts of the scene's effect instances, for changing parameters between frames.
    scene::EffectStack& effects() { return *effects_; }

private:
    RenderJob job_;
    scene::Scene scene_;
    std::unique_ptr<scene::EffectStack> effects_;
};

}  // namespace frames
