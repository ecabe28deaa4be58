/*
 * Runs one frame sequence at a time on a background thread while other threads ask for its
 * progress or cancel it. start() checks the scene and output folder on the caller's thread, so
 * those errors reach the caller directly, then resets the counters and hands the job to run().
 * run() renders the frames, counts them as they complete and reports the outcome through finish().
 * The state, counters and messages are guarded by mutex_, while cancelled_ is atomic, so cancel()
 * takes no lock and returns before the render has stopped.
 */
#include "studio/sequence_render.h"

#include <algorithm>
#include <exception>

#include "cli/frame_renderer.h"
#include "cli/input_error.h"
#include "cli/render_interrupt.h"
#include "cli/render_output.h"
#include "cli/worker_pool.h"
#include "studio/request_error.h"

namespace studio {

SequenceRender::~SequenceRender() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

void SequenceRender::start(cli::RenderJob job) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == "running") throw RequestError(409, "a render is already running; cancel it or wait for it");
    // A finished render leaves its thread joinable, and assigning over a joinable std::thread ends
    // the program. Joining with the mutex held cannot deadlock: state_ leaves "running" only in
    // finish(), the last place the render thread takes the mutex.
    if (thread_.joinable()) thread_.join();
    std::vector<long> frames;
    try {
        const cli::Scene scene = job.scene();
        job.fileType = cli::frameFileType(scene.depth, "");
        frames = scene.frames.frames();
        cli::prepareOutputFolder(job.outDir);
    } catch (const cli::InputError& e) {
        throw RequestError(422, e.what());
    }
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int workers = static_cast<int>(std::min<long>(cores, static_cast<long>(frames.size())));
    // Shares the cores among the workers: 8 cores and 3 frames give 3 workers with 8 / 3 = 2
    // threads each, while 8 cores and 100 frames give 8 workers with one each.
    job.iterationThreads = std::max(1, cores / workers);

    cancelled_ = false;
    state_ = "running";
    message_.clear();
    folder_ = job.outDir;
    done_ = 0;
    total_ = static_cast<long>(frames.size());
    started_ = std::chrono::steady_clock::now();
    thread_ = std::thread(&SequenceRender::run, this, std::move(job), std::move(frames), workers);
}

void SequenceRender::cancel() { cancelled_ = true; }

void SequenceRender::run(cli::RenderJob job, std::vector<long> frames, int workers) {
    std::vector<std::string> names;
    for (long f : frames) names.push_back(cli::frameFileName(job.scene().name, f, job.fileType));
    auto frameDone = [&](long) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
    };
    try {
        if (workers == 1) {
            cli::FrameRenderer renderer(job);
            for (long f : frames) {
                if (cancelled_) throw cli::Interrupted{};
                renderer.render(f);
                frameDone(f);
            }
        } else {
            cli::WorkerPool pool(job, workers, executable_);
            pool.render(frames, frameDone, [&] { return cancelled_.load(); }, [] {});
        }
        finish("done", "");
    } catch (const cli::Interrupted&) {
        // Sweeps before finish() releases the "running" state, so a new render cannot start in the
        // same folder while files are still being removed.
        cli::removeTemporaryFrames(job.outDir, names);
        finish("cancelled", "");
    } catch (const std::exception& e) {
        cli::removeTemporaryFrames(job.outDir, names);
        finish("failed", e.what());
    }
}

void SequenceRender::finish(const std::string& state, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    elapsed_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    state_ = state;
    message_ = message;
}

cli::Json SequenceRender::progress() {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool running = state_ == "running";
    const double elapsed =
        running ? std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() : elapsed_;
    cli::Json left = nullptr;
    // Assumes the remaining frames take the average time so far: 10 of 40 frames in 20 s leaves 20
    // / 10 * 30 = 60 s. Before the first frame there is no average, and the value stays null.
    if (running && done_ > 0) left = elapsed / done_ * (total_ - done_);
    if (!running && state_ == "done") left = 0;
    return cli::Json{{"state", state_}, {"done", done_},      {"total", total_},    {"elapsed", elapsed},
                     {"left", left},    {"folder", folder_}, {"message", message_}};
}

}  // namespace studio
