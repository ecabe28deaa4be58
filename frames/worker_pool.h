// Worker processes for parallel renders. The effect renders one frame at a
// time per process, so each worker is this command started afresh in its
// hidden worker mode, loading its own module; frames are handed out one at a
// time over its standard input and reported back over its standard output.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/child_process.h"

#include "frames/render_job.h"
#include "frames/worker_main.h"

namespace frames {

class WorkerPool {
public:
    // Starts `count` workers of the executable at `self`, each given `job`,
    // `niceness` steps nicer than this command.
    WorkerPool(const RenderJob& job, int count, const std::string& self, int niceness = 0);
    // Starts `count` workers that wait for their job: their start-up overlaps
    // whatever the caller checks before it calls assign().
    WorkerPool(int count, const std::string& self, int niceness = 0);
    // Stops any worker still running.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Makes the pool `count` workers, before assign(): starts the missing ones
    // and ends any over. A worker alone starts in another environment than
    // one of several (cli/worker_environment.h), so workers started for the
    // other case are replaced.
    void resize(int count);

    // The workers' process ids, in order.
    std::vector<pid_t> pids() const;

    // Sends the workers the job's scene ahead of the rest, so that they read
    // it while the caller still checks it; assign() sends it to those that
    // have not had it.
    void sendScene(const RenderJob& job);

    // Sends every worker the job it renders frames of, once, before render();
    // they load its scene and module while the caller goes on.
    void assign(const RenderJob& job);

    // Renders `frames`, calling `done` as each is written and `tick` about ten
    // times a second. A worker gets its first frame once it has loaded its
    // job, so that the first frames go to the workers ready first: a worker
    // slow to start holds up no frame that others could render meanwhile. Throws Interrupted once `interrupted` says so,
    // ReportedFailure with the first failure a worker reports, RenderFailure
    // when a worker ends without one.
    // With `limit`, a frame is handed out only while fewer than limit->allowed()
    // of `frames` have been.
    struct HandOutLimit {
        std::function<std::size_t()> allowed;
        int wakeFd = -1;  // readable when allowed() may have grown; drained here
    };
    void render(const std::vector<long>& frames, const std::function<void(long)>& done,
                const std::function<bool()>& interrupted, const std::function<void()>& tick,
                const HandOutLimit* limit = nullptr);

    // Terminates the workers and waits for them.
    void stop();

private:
    struct Worker {
        std::unique_ptr<platform::ChildProcess> process;  // none once it has been waited for
        int fromWorker = -1;  // its output, until it ends
        std::string pending;   // bytes received after the last complete line
        bool ready = false;    // has loaded its job and takes frames
        long frame = -1;       // the frame it is rendering, -1 when idle
        bool hasScene = false;  // sent the job's scene
    };
    void start(Worker& worker);
    // Ends a worker that has no frame: its input closed, terminated, waited for.
    void end(Worker& worker);
    void setEnvironment(int count);
    void send(Worker& worker, const std::string& line);
    // How a worker process ended.
    struct Exit : platform::ChildExit {
        bool clean() const { return signal == 0 && code == 0; }
        // "a worker process was killed ... `when`", for a pool of `workers`.
        std::string describe(const std::string& when, std::size_t workers) const;
    };
    void closeInput(Worker& worker);
    // Waits for the worker to end.
    Exit reap(Worker& worker);

    std::string self_;
    int niceness_ = 0;
    bool assigned_ = false;
    std::vector<std::string> environment_;   // the workers' (cli/worker_environment.h)
    std::vector<Worker> workers_;
};

}  // namespace frames
