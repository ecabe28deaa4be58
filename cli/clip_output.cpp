#include "cli/clip_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cli/clip_formats.h"
#include "cli/input_error.h"
#include "cli/render_job.h"
#include "emulator/layers/layer_geometry.h"
#include "emulator/time_base.h"

namespace cli {

namespace fs = std::filesystem;

bool isClipFormat(const std::string& format) {
    return format == "mov" || format == "webm" || format == "mp4" || format == "gif";
}

ClipOutput::ClipOutput(const std::string& format, const Scene& scene, const std::string& outDir, std::ostream* notes)
    : format_(format), scene_(scene), frameType_(scene.depth == 8 ? FrameFileType::Raw8 : FrameFileType::Raw16) {
    const auto ffmpeg = findProgram("ffmpeg");
    if (!ffmpeg)
        throw RenderFailure("--format " + format + ": clips are encoded by ffmpeg, which is not on the PATH; "
                            "install it (Debian: apt install ffmpeg) or render frames (--format png)");
    ffmpeg_ = *ffmpeg;
    width_ = emulator::downsampledSize(scene.width, PF_RationalScale{1, static_cast<A_u_long>(scene.downsampleX)});
    height_ = emulator::downsampledSize(scene.height, PF_RationalScale{1, static_cast<A_u_long>(scene.downsampleY)});
    const std::string pid = std::to_string(::getpid());
    finalPath_ = (fs::path(outDir) / (scene.name + "." + format)).string();
    tempPath_ = (fs::path(outDir) / ("." + scene.name + "." + format + ".tmp-" + pid)).string();
    framesDir_ = (fs::path(outDir) / ("." + scene.name + ".frames-" + pid)).string();
    // An encoder that stops early must fail the render with its reason, not end the command.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previousSigpipe_);
    std::error_code ec;
    fs::create_directory(framesDir_, ec);
    if (ec) throw InputError("output folder " + outDir + ": cannot make a folder for the frames: " + ec.message());
    if (notes && format == "mp4" && scene.background.alpha < 255)
        *notes << "note: mp4 has no alpha, so the frames are put over black; give the scene a \"background\" "
                  "to choose the colour\n";
}

ClipOutput::~ClipOutput() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    if (encoder_) encoder_->terminate();  // a feeder blocked on the pipe gets its error
    if (feeder_.joinable()) feeder_.join();
    encoder_.reset();
    std::error_code ec;
    fs::remove(tempPath_, ec);
    fs::remove_all(framesDir_, ec);
    sigaction(SIGPIPE, &previousSigpipe_, nullptr);
}

void ClipOutput::start(const std::vector<long>& frames) {
    order_ = frames;
    const emulator::TimeBase base = emulator::TimeBase::fromFps(scene_.fps);
    const ClipInput input{width_, height_, std::to_string(base.timeScale) + "/" + std::to_string(base.timeStep),
                          frameType_ == FrameFileType::Raw16};
    std::vector<std::string> argv{ffmpeg_};
    const std::vector<std::string> args = encoderArguments(format_, input, tempPath_);
    argv.insert(argv.end(), args.begin(), args.end());
    encoder_ = std::make_unique<ChildProcess>(argv, ChildProcess::Pipes{true, false});
    feeder_ = std::thread([this] { feed(); });
}

void ClipOutput::frameDone(long frame) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.insert(frame);
    }
    ready_.notify_all();
}

void ClipOutput::check() {
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure = failure_;
    }
    if (!failure.empty()) throw RenderFailure(failureMessage(failure));
}

void ClipOutput::feed() {
    const std::size_t frameBytes =
        static_cast<std::size_t>(width_) * height_ * (frameType_ == FrameFileType::Raw16 ? 8 : 4);
    std::vector<char> pixels(frameBytes);
    for (long frame : order_) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || done_.count(frame); });
            if (stopping_ && !done_.count(frame)) return;
        }
        const std::string file = (fs::path(framesDir_) / frameFileName(scene_.name, frame, frameType_)).string();
        std::ifstream in(file, std::ios::binary);
        in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
        std::string problem;
        if (!in || in.gcount() != static_cast<std::streamsize>(frameBytes))
            problem = "cannot read the rendered frame " + file;
        else if (!encoder_->write(pixels.data(), pixels.size()))
            problem = "ffmpeg stopped taking frames at frame " + std::to_string(frame);
        in.close();
        std::error_code ec;
        fs::remove(file, ec);
        if (!problem.empty()) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!stopping_) failure_ = problem;
            return;
        }
    }
}

std::string ClipOutput::failureMessage(const std::string& why) const {
    std::string message = "cannot write " + finalPath_ + ": " + why;
    const std::string tail = encoder_ ? encoder_->errorTail(5) : std::string();
    if (!tail.empty()) message += "; ffmpeg said:\n" + tail;
    return message;
}

void ClipOutput::finish() {
    if (feeder_.joinable()) feeder_.join();
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure = failure_;
    }
    encoder_->closeInput();
    const int status = encoder_->wait();
    if (!failure.empty()) throw RenderFailure(failureMessage(failure));
    if (status != 0) throw RenderFailure(failureMessage("ffmpeg failed with exit status " + std::to_string(status)));
    if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) throw RenderFailure(failureMessage(std::strerror(errno)));
}

}  // namespace cli
