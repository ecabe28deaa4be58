#include "frames/frame_renderer.h"

#include <filesystem>
#include <utility>

#include "frames/background.h"
#include "platform/input_error.h"
#include "frames/memory_budget.h"

namespace frames {

FrameRenderer::FrameRenderer(const RenderJob& job) : FrameRenderer(job, job.scene()) {}

FrameRenderer::FrameRenderer(const RenderJob& job, scene::Scene scene)
    : job_(job), scene_(std::move(scene)),
      effects_(std::make_unique<scene::EffectStack>(job.modulePath, scene_, job.iterationThreads)) {}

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
        throw platform::RenderFailure(e.what());
    } catch (const std::bad_alloc&) {
        throw platform::RenderFailure(scene_.label + ": frame " + std::to_string(frame) +
                            ": memory ran out (a frame of this scene needs about " +
                            memoryText(bytesPerFrame(scene_)) + ")");
    }
}

}  // namespace frames
