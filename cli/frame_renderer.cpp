/*
 * Renders single frames of a scene and writes them to the job's output folder. The effect stack
 * renders into a world, the scene's background is composited under it, and the result goes to a
 * file named after scene and frame. The stack is built once and serves each frame.
 */
#include "cli/frame_renderer.h"

#include <filesystem>
#include <utility>

#include "cli/background.h"
#include "cli/input_error.h"
#include "cli/memory_budget.h"

namespace cli {

FrameRenderer::FrameRenderer(const RenderJob& job) : FrameRenderer(job, job.scene()) {}

FrameRenderer::FrameRenderer(const RenderJob& job, Scene scene)
    : job_(job), scene_(std::move(scene)),
      effects_(std::make_unique<EffectStack>(job.modulePath, scene_, job.iterationThreads)) {}

emulator::OwnedWorld FrameRenderer::renderWorld(long frame) {
    emulator::OwnedWorld output = effects_->render(frame);
    compositeOverColor(output, scene_.background);
    return output;
}

std::string FrameRenderer::render(long frame) {
    try {
        const emulator::OwnedWorld output = renderWorld(frame);
        const std::string path =
            (std::filesystem::path(job_.outDir) / frameFileName(scene_.name, frame, job_.fileType)).string();
        writeFrame(output.world(), output.format(), job_.fileType, path,
                   PngOptions{effects_->host(0).services().iterationThreads()}, job_.exrEncoding);
        return path;
    } catch (const ImageWriteError& e) {
        throw RenderFailure(e.what());
    } catch (const std::bad_alloc&) {
        // Reports exhausted memory as a RenderFailure with an estimate of the need, so callers
        // handle it like other failed frames.
        throw RenderFailure(scene_.label + ": frame " + std::to_string(frame) +
                            ": memory ran out (a frame of this scene needs about " +
                            memoryText(bytesPerFrame(scene_)) + ")");
    }
}

}  // namespace cli
