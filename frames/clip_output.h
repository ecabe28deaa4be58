// Clips: the frames of a render fed in order, as raw RGBA on a pipe, to
// ffmpeg, while the workers render ahead. The clip is written under a hidden
// name and renamed into place only when ffmpeg succeeds, so an interrupted or
// failed encode leaves nothing under the final name. ffmpeg takes longer to
// start than anything else of a render, so it is started first, before the
// scene is checked and the output folder made: it writes nothing before its
// first frame, and is killed unread if the render stops before that. The
// workers render only a few frames ahead of what the encoders have taken, so
// the frames waiting for them stay few, on disk and (on tmpfs) in memory.
#pragma once

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/file_remover.h"
#include "platform/owned_fd.h"
#include "frames/image_writer.h"
#include "scene/scene.h"

namespace frames {

// mov, webm, mp4 or gif.
bool isClipFormat(const std::string& format);

class ClipOutput {
public:
    // Checks that ffmpeg is installed (RenderFailure otherwise) and names a
    // hidden folder in `outDir` for the frames on their way to it; nothing is
    // written yet. Notes go to `notes` unless it is null.
    ClipOutput(const std::string& format, const scene::Scene& scene, const std::string& outDir, std::ostream* notes);
    // Stops the encoder if it still runs and removes whatever is unfinished.
    ~ClipOutput();
    ClipOutput(const ClipOutput&) = delete;
    ClipOutput& operator=(const ClipOutput&) = delete;

    // How many steps nicer than the command the workers run. The encoder
    // takes the frames in order, one at a time: when it waits for the cores,
    // the clip waits with it, while a worker that waits has rendered ahead.
    static constexpr int workerNiceness = 5;

    FrameFileType frameType() const { return frameType_; }
    const std::string& framesDir() const { return framesDir_; }
    const std::string& finalPath() const { return finalPath_; }

    // Starts the encoders; `frames` enter the clip in this order. The clip is
    // encoded in `parts` side by side (by default as many as the machine's
    // cores keep busy), each starting on a frame that stands alone, and the
    // parts are joined without encoding them again.
    void start(const std::vector<long>& frames);
    void start(const std::vector<long>& frames, std::size_t parts);
    // The encoders for `frames` frames of `format` that `workers` render (for
    // start() without parts, the machine's cores, within the free memory).
    static std::size_t defaultParts(const std::string& format, std::size_t frames, int workers);
    static constexpr std::size_t maxParts = 8;
    // The bytes of one raw frame on its way to the encoder.
    std::uint64_t frameBytes() const;
    // The order to render the frames in: the parts' frames in turn, to keep
    // every encoder busy.
    const std::vector<long>& renderOrder() const { return renderOrder_; }
    // Makes the frames folder, once `outDir` exists and before the first
    // frame is written there, and gives the format's notes. Throws InputError.
    void openFramesFolder();
    // A frame's file is complete in framesDir().
    void frameDone(long frame);
    // Throws RenderFailure once an encoder has failed.
    void check();
    // Frames the encoders have taken so far, of renderOrder()'s.
    long framesTaken() const { return taken_.load(); }
    // Readable whenever framesTaken() has grown; the reader drains it.
    int takenFd() const { return takenFd_.get(); }
    // Feeds the rest, waits for ffmpeg, joins the parts and renames the clip
    // into place, calling `tick` about ten times a second meanwhile. Throws
    // RenderFailure; Interrupted once the command is interrupted, with the
    // encoders ended (the destructor removes what they wrote).
    void finish(const std::function<void()>& tick = {});

private:
    struct Part {
        std::vector<long> frames;
        std::string path;
        std::unique_ptr<platform::ChildProcess> encoder;
        std::thread feeder;
    };
    void feed(Part& part);
    void joinParts();
    // "cannot write out/demo.mov: WHY; ffmpeg said: ..." with its last lines.
    std::string failureMessage(const std::string& why) const;

    std::string format_;
    const scene::Scene& scene_;
    std::string outDir_;
    std::ostream* notes_;
    std::string ffmpeg_;
    FrameFileType frameType_;
    std::string framesDir_;
    std::string finalPath_;
    std::string tempPath_;
    int width_ = 0, height_ = 0;
    long long timeScale_ = 1, timeStep_ = 1;  // the clip's rate, timeScale_ / timeStep_ frames a second
    std::vector<Part> parts_;
    std::unique_ptr<platform::ChildProcess> joiner_;  // ffmpeg's concat, for a clip in parts
    std::vector<long> renderOrder_;
    platform::FileRemover remover_;  // the frames, once fed

    std::mutex mutex_;
    std::condition_variable ready_;
    std::set<long> done_;
    int feeding_ = 0;  // feeders still running
    bool stopping_ = false;
    std::atomic<long> taken_{0};
    platform::OwnedFd takenFd_;  // an eventfd, counted up as frames are taken
    std::string failure_;      // set by a feeding thread
    std::string failureTail_;  // what that part's ffmpeg said
    struct sigaction previousSigpipe_ {};
};

}  // namespace frames
