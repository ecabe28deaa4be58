#include "cli/frame_renderer.h"

#include <filesystem>

#include "cli/background.h"
#include "cli/input_error.h"

namespace cli {

FrameRenderer::FrameRenderer(const RenderJob& job)
    : job_(job), scene_(job.scene()), effects_(std::make_unique<EffectStack>(job.modulePath, scene_, job.iterationThreads)) {}

emulator::OwnedWorld FrameRenderer::renderWorld(long frame) {
    emulator::OwnedWorld output = effects_->render(frame);
    compositeOverColor(output, scene_.background);
    return output;
}

std::string FrameRenderer::render(long frame) {
    const emulator::OwnedWorld output = renderWorld(frame);
    const std::string path =
        (std::filesystem::path(job_.outDir) / frameFileName(scene_.name, frame, job_.fileType)).string();
    try {
        writeFrame(output.world(), output.format(), job_.fileType, path,
                   PngOptions{effects_->host(0).services().iterationThreads()});
    } catch (const ImageWriteError& e) {
        throw RenderFailure(e.what());
    }
    return path;
}

}  // namespace cli
