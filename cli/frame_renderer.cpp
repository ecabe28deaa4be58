#include "cli/frame_renderer.h"

#include <filesystem>

#include "cli/input_error.h"

namespace cli {

FrameRenderer::FrameRenderer(const RenderJob& job) : job_(job), scene_(job.scene()) {
    host_ = std::make_unique<emulator::Host>(job.modulePath);
    if (job.iterationThreads > 0) host_->services().setIterationThreads(job.iterationThreads);
    try {
        applyScene(*host_, scene_);
    } catch (const emulator::HostError& e) {
        throw RenderFailure(scene_.label + ": applying the effect: " + e.what());
    }
    checkViolations("applying the effect");
}

void FrameRenderer::checkViolations(const std::string& during) {
    const auto violations = host_->services().violations();
    if (violations.empty()) return;
    std::string message = scene_.label + ": " + during + ": the effect broke the host's rules: " + violations.front();
    if (violations.size() > 1) message += " (and " + std::to_string(violations.size() - 1) + " more)";
    throw RenderFailure(message);
}

std::string FrameRenderer::render(long frame) {
    const std::string during = "frame " + std::to_string(frame);
    emulator::RenderResult result = host_->render(static_cast<A_long>(frame));
    if (result.err) throw RenderFailure(scene_.label + ": " + during + ": the effect failed to render: " +
                                        emulator::errorName(result.err));
    checkViolations(during);
    const std::string path =
        (std::filesystem::path(job_.outDir) / frameFileName(scene_.name, frame, job_.fileType)).string();
    try {
        writeFrame(result.output.world(), result.output.format(), job_.fileType, path,
                   PngOptions{host_->services().iterationThreads()});
    } catch (const ImageWriteError& e) {
        throw RenderFailure(e.what());
    }
    return path;
}

}  // namespace cli
