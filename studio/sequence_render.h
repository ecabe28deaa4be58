// Render of a whole sequence from the page, as `knotwisp render` does it: the
// same worker processes and frame files, in the background, with progress the
// page polls and a cancel that stops the workers and sweeps unfinished frames.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "frames/render_job.h"
#include "studio/memory_room.h"

namespace studio {

class SequenceRender {
public:
    // `executable` is this command, started again as the render's workers;
    // they take their memory from `room`.
    SequenceRender(std::string executable, MemoryRoom& room) : executable_(std::move(executable)), room_(room) {}
    ~SequenceRender();  // cancels a render still running and waits for it
    SequenceRender(const SequenceRender&) = delete;
    SequenceRender& operator=(const SequenceRender&) = delete;

    // Starts rendering the job's scene into `job.outDir`. Throws RequestError:
    // 409 while another render runs, 422 for a scene or folder it cannot use,
    // 503 or 507 when there is no memory for it (as MemoryRoom::take).
    void start(frames::RenderJob job);
    void cancel();

    // {"state": "idle" | "running" | "done" | "failed" | "cancelled", "done", "total",
    //  "elapsed", "left" (seconds, null until known), "folder", "message"}
    scene::Json progress();

private:
    void run(frames::RenderJob job, std::vector<long> frames, int workers);
    void finish(const std::string& state, const std::string& message);

    const std::string executable_;
    MemoryRoom& room_;
    std::mutex mutex_;
    MemoryRoom::Held memory_;  // the workers' memory, while they run
    std::thread thread_;
    std::atomic<bool> cancelled_{false};
    std::string state_ = "idle";
    std::string message_;
    std::string folder_;
    long done_ = 0;
    long total_ = 0;
    std::chrono::steady_clock::time_point started_;
    double elapsed_ = 0;  // fixed once the render ends
};

}  // namespace studio
