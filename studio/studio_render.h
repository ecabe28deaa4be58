// Render from the page: the job `knotwisp render` runs with the page's
// settings (frames/scene_render), in the background, with progress the page
// polls, a cancel that stops it as an interrupt stops the command, and the
// output it wrote, for the page's link to it.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frames/render_job.h"
#include "frames/render_options.h"
#include "studio/memory_room.h"

namespace frames {
class SceneRender;
}

namespace studio {

class StudioRender {
public:
    // The workers take their memory from `room`.
    explicit StudioRender(MemoryRoom& room) : room_(room) {}
    ~StudioRender();  // cancels a render still running and waits for it
    StudioRender(const StudioRender&) = delete;
    StudioRender& operator=(const StudioRender&) = delete;

    // Starts rendering `scene` with `options` once they and the scene are
    // checked. Throws RequestError 409 while another render runs, InputError
    // for settings or a scene it cannot render, RequestError 503 or 507 when
    // there is no memory for it (as MemoryRoom::take), RenderFailure when
    // ffmpeg is missing.
    void start(const frames::RenderOptions& options, const frames::RenderJob& scene);
    void cancel();

    // {"state": "idle" | "running" | "done" | "failed" | "cancelled", "done"
    //  (rendered), "encoded" (taken by a clip's encoders; null for frames),
    //  "total", "elapsed", "left" (seconds, null until known), "folder",
    //  "clip" (its file, or null), "output" (the link, or null), "message",
    //  "notes" (what the command would have printed, once it has ended)}
    scene::Json progress();

    // What the last render wrote: its clip, or its frames in `folder`.
    struct Output {
        std::string folder;
        std::string clip;                 // empty for frames
        std::vector<std::string> frames;  // the frame files' names, for frames
    };
    // Throws RequestError 409 while a render runs, 404 when there is none to show.
    Output output();

private:
    void run(std::unique_ptr<frames::SceneRender> render);
    void refuseWhatNeverFits(const frames::RenderOptions& options, const frames::RenderJob& scene);
    void finish(const std::string& state, const std::string& message);

    MemoryRoom& room_;
    std::mutex starting_;  // one start at a time, without holding up progress
    std::mutex mutex_;
    MemoryRoom::Held memory_;  // the workers' memory, while they run
    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    std::string state_ = "idle";
    std::string message_;
    std::unique_ptr<std::ostringstream> notes_;  // written by the render, read once it has ended
    Output output_;
    long done_ = 0;
    long encoded_ = 0;
    long total_ = 0;
    std::chrono::steady_clock::time_point started_;
    double elapsed_ = 0;  // fixed once the render ends
};

}  // namespace studio
