#include "frames/clip_output.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "frames/clip_formats.h"
#include "frames/memory_budget.h"
#include "platform/fd_writes.h"
#include "platform/input_error.h"
#include "platform/render_interrupt.h"
#include "frames/render_job.h"
#include "platform/temporary_name.h"
#include "emulator/layers/layer_geometry.h"
#include "emulator/time_base.h"
#include "emulator/usable_cpus.h"

namespace frames {

namespace fs = std::filesystem;

namespace {

// A frame of 1280 x 720 is 3.7 MB: through a pipe of 1 MB (what Linux lets any
// user ask for) ffmpeg takes it in four reads instead of sixty, which is most
// of what its one reading thread spends on a frame. Without it, the pipe stays
// as it was.
void widenPipe(int fd) {
#ifdef F_SETPIPE_SZ
    ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
    (void)fd;
#endif
}

// An ffmpeg that takes what it is given on its standard input.
platform::ChildOptions fedOnItsInput() {
    platform::ChildOptions options;
    options.input = true;
    return options;
}

}  // namespace

bool isClipFormat(const std::string& format) {
    return format == "mov" || format == "webm" || format == "mp4" || format == "gif";
}

ClipOutput::ClipOutput(const std::string& format, const scene::Scene& scene, const std::string& outDir, std::ostream* notes)
    : format_(format), scene_(scene), outDir_(outDir), notes_(notes), frameType_(scene.depth == 8 ? FrameFileType::Raw8 : FrameFileType::Raw16) {
    const auto ffmpeg = platform::findProgram("ffmpeg");
    if (!ffmpeg)
        throw platform::RenderFailure("--format " + format + ": clips are encoded by ffmpeg, which is not on the PATH; "
                            "install it (Debian: apt install ffmpeg) or render frames (--format png)");
    ffmpeg_ = *ffmpeg;
    width_ = emulator::downsampledSize(scene.width, PF_RationalScale{1, static_cast<A_u_long>(scene.downsampleX)});
    height_ = emulator::downsampledSize(scene.height, PF_RationalScale{1, static_cast<A_u_long>(scene.downsampleY)});
    finalPath_ = (fs::path(outDir) / (scene.name + "." + format)).string();
    tempPath_ = platform::temporaryPath(finalPath_);
    framesDir_ = platform::temporaryPath((fs::path(outDir) / (scene.name + ".frames")).string());
    takenFd_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    // An encoder that stops early must fail the render with its reason, not end the command.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previousSigpipe_);
}

void ClipOutput::openFramesFolder() {
    std::error_code ec;
    fs::create_directory(framesDir_, ec);
    if (ec)
        throw platform::InputError("output folder " + outDir_ + ": cannot make a folder for the frames: " + ec.message());
    if (notes_ && format_ == "mp4" && scene_.background.alpha < 255)
        *notes_ << "note: mp4 has no alpha, so the frames are put over black; give the scene a \"background\" "
                   "to choose the colour\n";
    if (notes_ && format_ == "mp4" && (width_ % 2 || height_ % 2))
        *notes_ << "note: mp4's colour needs even sides, so the " << width_ << " x " << height_
                << " frames are padded with black to " << (width_ + 1) / 2 * 2 << " x " << (height_ + 1) / 2 * 2
                << "\n";
}

ClipOutput::~ClipOutput() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (Part& part : parts_)
        if (part.encoder) part.encoder->terminate();  // a feeder blocked on the pipe gets its error
    joiner_.reset();
    for (Part& part : parts_)
        if (part.feeder.joinable()) part.feeder.join();
    remover_.drain();
    std::error_code ec;
    for (Part& part : parts_) {
        part.encoder.reset();
        fs::remove(part.path, ec);
    }
    fs::remove(tempPath_, ec);
    fs::remove_all(framesDir_, ec);
    sigaction(SIGPIPE, &previousSigpipe_, nullptr);
}

void ClipOutput::start(const std::vector<long>& frames) {
    // No workers beside them: as many as the cores and half the free memory hold.
    start(frames, partsThatFit(scene_, format_, defaultParts(format_, frames.size(), emulator::usableCpus()),
                               memoryLimit("").available));
}

std::size_t ClipOutput::defaultParts(const std::string& format, std::size_t frames, int workers) {
    // An encoder takes its frames one at a time on ffmpeg's one main thread,
    // which also converts them: per frame of 1280 x 720, ProRes some 16 ms of
    // CPU on four threads, H.264 some 25 on its four frame threads, VP9 and a
    // GIF's palettes 30 to 40 on about one, where a worker renders one in
    // about 70. In parts side by side, each part takes its frames as fast as
    // they come and finishes a frame or two after its last: ProRes and H.264
    // one per four workers, VP9 and the GIF one per two. Each part costs an
    // ffmpeg's start (some 60 ms of CPU), so a dozen frames at least for
    // ProRes, six for the others.
    const bool prores = format == "mov";
    const std::size_t perPart = prores || format == "mp4" ? 4 : 2;
    const auto renderers = static_cast<std::size_t>(std::max(1, workers));
    return std::clamp<std::size_t>(std::min(renderers / perPart, frames / (prores ? 12 : 6)), 1, maxParts);
}

std::uint64_t ClipOutput::frameBytes() const { return rawFrameBytes(scene_); }

void ClipOutput::start(const std::vector<long>& frames, std::size_t parts) {
    const emulator::TimeBase base = emulator::TimeBase::fromFps(scene_.fps);
    const std::size_t count = std::max<std::size_t>(1, std::min(parts, frames.size()));
    const ClipInput input{width_, height_, std::to_string(base.timeScale) + "/" + std::to_string(base.timeStep),
                          frameType_ == FrameFileType::Raw16, count > 1,
                          // The cores shared among the parts, and four at most for
                          // each, which the encoders' memory in the budget counts on.
                          std::clamp(emulator::usableCpus() / static_cast<int>(count), 1, 4)};
    timeScale_ = base.timeScale, timeStep_ = base.timeStep;
    parts_ = std::vector<Part>(count);
    for (std::size_t i = 0; i < count; ++i) {
        Part& part = parts_[i];
        const std::size_t first = frames.size() * i / count, end = frames.size() * (i + 1) / count;
        part.frames.assign(frames.begin() + static_cast<long>(first), frames.begin() + static_cast<long>(end));
        // Each part under a temporary name of its own, which a later sweep knows.
        part.path = count == 1 ? tempPath_ : platform::temporaryPath(finalPath_ + ".part" + std::to_string(i));
        std::vector<std::string> argv{ffmpeg_};
        const std::vector<std::string> args = encoderArguments(format_, input, part.path);
        argv.insert(argv.end(), args.begin(), args.end());
        part.encoder = std::make_unique<platform::ChildProcess>(argv, fedOnItsInput());
        widenPipe(part.encoder->inputFd());
    }
    // The joiner starts now, so that it has loaded by the time the parts are
    // written and only waits for their list on its input.
    if (count > 1) {
        std::vector<std::string> argv{ffmpeg_};
        const std::vector<std::string> args = joinerArguments(format_, tempPath_);
        argv.insert(argv.end(), args.begin(), args.end());
        joiner_ = std::make_unique<platform::ChildProcess>(argv, fedOnItsInput());
    }
    for (std::size_t k = 0; k < frames.size(); ++k)
        for (Part& part : parts_)
            if (k < part.frames.size()) renderOrder_.push_back(part.frames[k]);
    feeding_ = static_cast<int>(parts_.size());
    for (Part& part : parts_)
        part.feeder = std::thread([this, &part] {
            feed(part);
            std::lock_guard<std::mutex> lock(mutex_);
            --feeding_;
            ready_.notify_all();
        });
}

void ClipOutput::frameDone(long frame) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.insert(frame);
    }
    ready_.notify_all();
}

void ClipOutput::check() {
    // An encoder ended by the interrupt has not failed.
    if (platform::interruptSignal()) throw platform::Interrupted{};
    std::string failure;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failure = failure_;
    }
    if (!failure.empty()) throw platform::RenderFailure(failureMessage(failure));
}

void ClipOutput::feed(Part& part) {
    const std::size_t bytes = static_cast<std::size_t>(frameBytes());
    for (long frame : part.frames) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || done_.count(frame); });
            if (stopping_ && !done_.count(frame)) return;
        }
        const std::string file = (fs::path(framesDir_) / frameFileName(scene_.name, frame, frameType_)).string();
        std::string problem;
        {
            const platform::OwnedFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            struct stat status {};
            if (!fd || ::fstat(fd.get(), &status) != 0 || static_cast<std::size_t>(status.st_size) != bytes)
                problem = "cannot read the rendered frame " + file;
            else if (!platform::copyFileToPipe(fd.get(), part.encoder->inputFd(), bytes))
                problem = errno == EPIPE ? "ffmpeg stopped taking frames at frame " + std::to_string(frame)
                                         : "cannot read the rendered frame " + file + ": " + std::strerror(errno);
        }
        remover_.remove(file);
        if (problem.empty()) {
            ++taken_;
            const std::uint64_t one = 1;
            if (takenFd_) (void)!::write(takenFd_.get(), &one, sizeof one);
        } else {
            const std::string tail = part.encoder->errorTail(5);
            std::lock_guard<std::mutex> lock(mutex_);
            if (!stopping_ && failure_.empty()) failure_ = problem, failureTail_ = tail;
            return;
        }
    }
    // Its last frame is in: this part finishes while the others take theirs.
    part.encoder->closeInput();
}

std::string ClipOutput::failureMessage(const std::string& why) const {
    std::string message = "cannot write " + finalPath_ + ": " + why;
    if (!failureTail_.empty()) message += "; ffmpeg said:\n" + failureTail_;
    return message;
}

// The parts, in order, copied into one clip by the joiner. Each part lasts
// exactly its frames: the joiner starts the next where it ends, and a length
// read back from a part is rounded to its container's ticks (a GIF's are
// hundredths), which would shift every frame after a join.
void ClipOutput::joinParts() {
    std::string list;
    long long frames = 0, start = 0;  // frames before the part, and its start in microseconds
    for (const Part& part : parts_) {
        list += "file 'file:";
        for (char c : fs::absolute(part.path).string()) list += c == '\'' ? std::string("'\\''") : std::string(1, c);
        frames += static_cast<long long>(part.frames.size());
        const long long end = (frames * timeStep_ * 1000000LL + timeScale_ / 2) / timeScale_;
        list += "'\nduration " + std::to_string(end - start) + "us\n";
        start = end;
    }
    const bool given = joiner_->write(list.data(), list.size());
    joiner_->closeInput();
    const int status = joiner_->waitOrStop();
    if (status != 0 || !given) {
        failureTail_ = joiner_->errorTail(5);
        throw platform::RenderFailure(failureMessage("ffmpeg failed to join its parts with exit status " + std::to_string(status)));
    }
}

void ClipOutput::finish(const std::function<void()>& tick) {
    // The feeders may wait long on an encoder that takes its time: the wait
    // watches for an interrupt, and the destructor ends what is left.
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait_for(lock, std::chrono::milliseconds(100),
                            [this] { return feeding_ == 0 || platform::interruptSignal() != 0; });
            if (platform::interruptSignal()) throw platform::Interrupted{};
            if (feeding_ == 0) break;
        }
        if (tick) tick();
    }
    for (Part& part : parts_)
        if (part.feeder.joinable()) part.feeder.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_.empty()) throw platform::RenderFailure(failureMessage(failure_));
    }
    if (tick) tick();  // every frame taken
    for (Part& part : parts_) {
        const int status = part.encoder->waitOrStop();
        if (status != 0) {
            failureTail_ = part.encoder->errorTail(5);
            throw platform::RenderFailure(failureMessage("ffmpeg failed with exit status " + std::to_string(status)));
        }
    }
    if (parts_.size() > 1) joinParts();
    if (std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) throw platform::RenderFailure(failureMessage(std::strerror(errno)));
}

}  // namespace frames
