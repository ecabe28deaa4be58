// A render's frames made in this process, one after another, on a thread of
// their own: no second process to start and no second reading of the scene
// for a render that one process makes anyway. The renderer is the one a
// worker loads (renderer_loading.h); the calling thread stays free to show
// progress and to answer a signal at once, even in the middle of a long frame.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "frames/frame_renderer.h"
#include "platform/owned_fd.h"

namespace frames {

class FrameThread {
public:
    using Load = std::function<std::unique_ptr<FrameRenderer>()>;

    // Sets this process's heap up for frames and starts the thread, which
    // loads its renderer with `load` while the caller goes on.
    explicit FrameThread(Load load);
    // Ends the thread as end() does, with the status of a failure.
    ~FrameThread();
    FrameThread(const FrameThread&) = delete;
    FrameThread& operator=(const FrameThread&) = delete;

    // Waits until the renderer is loaded and rethrows what loading threw;
    // false, at once, when `interrupted` says so first.
    bool waitLoaded(const std::function<bool()>& interrupted);

    // Renders `frames` in order, calling `done` as each is written and `tick`
    // about ten times a second, both on the calling thread. Throws Interrupted
    // once `interrupted` says so, and what rendering a frame threw.
    void render(const std::vector<long>& frames, const std::function<void(long)>& done,
                const std::function<bool()>& interrupted, const std::function<void()>& tick);

    // Ends the thread: between frames it stops and is waited for; in the
    // middle of a load or a frame, which nothing stops, this process ends with
    // `status` (standard output and error flushed), and the frame's
    // temporary file goes with it.
    void end(int status);

private:
    void run(const Load& load);
    // Waits until the thread reports, `interrupted` says so, or a tenth of a second passes.
    void waitForReport();
    [[noreturn]] void abandon(int status);

    platform::OwnedFd wake_;  // readable once the thread has something to report
    std::mutex mutex_;
    std::condition_variable queued_;
    std::unique_ptr<FrameRenderer> renderer_;
    bool loaded_ = false;
    bool busy_ = true;  // loading, or rendering a frame
    bool stopping_ = false;
    std::deque<long> queue_;       // frames still to render
    std::vector<long> finished_;   // written, not yet taken by render()
    std::exception_ptr error_;
    std::thread thread_;
    bool ended_ = false;
};

}  // namespace frames
