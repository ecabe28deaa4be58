// Frames for playback, rendered ahead of the playhead by worker processes.
// The frames of a scene are independent, so while the page shows one, the
// `knotwisp render` workers render the next ones side by side, each on its own
// thread as a render always is. The frames ahead are a bounded window in the
// order playback takes them (on from the playhead to the last frame, then
// round again from the first). A changed scene, a jump of the playhead or
// another page drops them all: the workers are stopped, and new ones start on
// the scene as it is now, so no frame of an older scene is ever handed out.
// Workers with nothing asked of them for a while stop by themselves.
#pragma once

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <functional>
#include <optional>
#include <string>

#include "frames/render_job.h"
#include "studio/memory_room.h"
#include "studio/studio_session.h"

namespace studio {

class PlayedFrames {
public:
    // The workers (knotwisp-worker, as a render starts them) and the frames
    // waiting for the page take their memory from `room`.
    explicit PlayedFrames(MemoryRoom& room);
    ~PlayedFrames();  // stops the workers
    PlayedFrames(const PlayedFrames&) = delete;
    PlayedFrames& operator=(const PlayedFrames&) = delete;

    struct Played {
        ShownFrame frame;
        bool ahead = false;  // rendered by the workers, not by `renderHere`
    };
    // Frame `frame` of `job`'s scene for the page `owner`, which has sent
    // `changes` changes. When the workers only start now (for a new scene, a
    // new place or a new page), `renderHere` renders that frame in the studio,
    // sooner than new workers could, before they begin on the next ones, and
    // so does it for the few frames asked for beside it. Throws RequestError:
    // 409 when a request of a later change came first (the page has moved
    // on), 500 when a worker fails; and what `renderHere` throws.
    Played take(const frames::RenderJob& job, const std::string& owner, long changes, long frame,
                const std::function<ShownFrame()>& renderHere);

    // Stops the workers; frames still awaited are refused (409).
    void stop();

    // How long the workers wait for the page before they stop.
    static constexpr std::chrono::seconds idleTime{3};
    // How many steps nicer than the studio the workers run: the frame the
    // studio renders itself after a change, and the page that shows the
    // frames, go first; a worker that waits has rendered ahead.
    static constexpr int workerNiceness = 5;
    // The longest new workers wait for the studio's own frame before they begin anyway.
    static constexpr std::chrono::seconds studioFrameTime{2};

private:
    struct Run;
    // Starts workers for `job` from `frame` on, replacing any that run, and
    // returns the run's id; 0 when there is no memory or no worker for them
    // now (playback then renders in the studio).
    std::uint64_t start(const frames::RenderJob& job, const std::string& owner, long changes, long frame);
    // The studio has rendered the frame before run `id`'s first: its workers may begin.
    void studioFrameDone(std::uint64_t id);
    // Takes the run away, telling its workers to end; they end as it is destroyed.
    std::unique_ptr<Run> cancelRun();
    void work(Run& run);

    MemoryRoom& room_;
    std::mutex startMutex_;  // held while a request decides whether to start a run, and starts it
    std::mutex mutex_;
    std::condition_variable changed_;  // a frame done, a run failed or ended
    std::unique_ptr<Run> run_;
};

}  // namespace studio
