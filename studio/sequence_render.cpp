#include "studio/sequence_render.h"

#include <algorithm>
#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include "frames/frame_renderer.h"
#include "frames/memory_budget.h"
#include "platform/input_error.h"
#include "platform/render_interrupt.h"
#include "frames/render_output.h"
#include "frames/worker_pool.h"
#include "studio/request_error.h"
#include "emulator/usable_cpus.h"

namespace studio {

SequenceRender::~SequenceRender() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

void SequenceRender::start(frames::RenderJob job) {
    const auto refuseWhileRunning = [&] {
        if (state_ == "running") throw RequestError(409, "a render is already running; cancel it or wait for it");
    };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        refuseWhileRunning();  // before waiting for memory that render holds
    }
    std::vector<long> frames;
    std::optional<scene::Scene> scene;
    try {
        scene = job.scene();
        job.fileType = frames::frameFileType(scene->depth, "");
        frames = scene->frames.frames();
    } catch (const platform::InputError& e) {
        throw RequestError(422, e.what());
    }
    // As many workers as the room holds now, as `knotwisp render` picks them;
    // waiting for the room holds no lock, so progress goes on being answered.
    const auto cores = static_cast<unsigned>(emulator::usableCpus());
    const int workers = frames::defaultWorkers(*scene, static_cast<long>(frames.size()), room_.free(), cores);
    MemoryRoom::Held memory = room_.take(frames::bytesForRender(*scene, workers), "a render of " + scene->label,
                                         std::chrono::seconds(5));
    job.iterationThreads = std::max(1, static_cast<int>(cores) / workers);

    std::lock_guard<std::mutex> lock(mutex_);
    refuseWhileRunning();
    if (thread_.joinable()) thread_.join();
    try {
        frames::prepareOutputFolder(job.outDir);
    } catch (const platform::InputError& e) {
        throw RequestError(422, e.what());
    }
    memory_ = std::move(memory);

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

void SequenceRender::run(frames::RenderJob job, std::vector<long> frames, int workers) {
    std::vector<std::string> names;
    for (long f : frames) names.push_back(frames::frameFileName(job.scene().name, f, job.fileType));
    auto frameDone = [&](long) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
    };
    try {
        if (workers == 1) {
            frames::FrameRenderer renderer(job);
            for (long f : frames) {
                if (cancelled_) throw platform::Interrupted{};
                renderer.render(f);
                frameDone(f);
            }
        } else {
            frames::WorkerPool pool(job, workers, executable_);
            pool.render(frames, frameDone, [&] { return cancelled_.load(); }, [] {});
        }
        finish("done", "");
    } catch (const platform::Interrupted&) {
        frames::removeTemporaryFrames(job.outDir, names);
        finish("cancelled", "");
    } catch (const std::exception& e) {
        frames::removeTemporaryFrames(job.outDir, names);
        finish("failed", e.what());
    }
}

void SequenceRender::finish(const std::string& state, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    memory_.release();
    elapsed_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    state_ = state;
    message_ = message;
}

scene::Json SequenceRender::progress() {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool running = state_ == "running";
    const double elapsed =
        running ? std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() : elapsed_;
    scene::Json left = nullptr;
    if (running && done_ > 0) left = elapsed / done_ * (total_ - done_);
    if (!running && state_ == "done") left = 0;
    return scene::Json{{"state", state_}, {"done", done_},      {"total", total_},    {"elapsed", elapsed},
                     {"left", left},    {"folder", folder_}, {"message", message_}};
}

}  // namespace studio
