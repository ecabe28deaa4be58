#include "studio/studio_render.h"

#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include "frames/memory_budget.h"
#include "frames/scene_render.h"
#include "platform/input_error.h"
#include "studio/render_settings.h"
#include "studio/request_error.h"

namespace studio {

StudioRender::~StudioRender() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

void StudioRender::start(const frames::RenderOptions& options, const frames::RenderJob& scene) {
    std::lock_guard<std::mutex> starting(starting_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == "running") throw RequestError(409, "a render is already running; cancel it or wait for it");
    }
    if (thread_.joinable()) thread_.join();  // the last render has ended: its thread only returns
    refuseWhatNeverFits(options, scene);
    cancelled_ = false;
    auto notes = std::make_unique<std::ostringstream>();

    frames::RenderHooks hooks;
    hooks.out = notes.get();
    hooks.err = notes.get();
    hooks.stopRequested = [this] { return cancelled_.load(); };
    hooks.progressed = [this](long rendered, long counted) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = rendered;
        encoded_ = counted;
    };
    hooks.scene = &scene;
    // As many workers as the room holds now, as `knotwisp render` picks them
    // from the machine's memory.
    const frames::MemoryLimit& limit = room_.limit();
    hooks.memory = frames::MemoryLimit{limit.total, room_.free(), limit.given};
    hooks.names = renderFieldNames();
    auto render = std::make_unique<frames::SceneRender>(options, std::move(hooks));
    const bool any = render->prepare();
    MemoryRoom::Held memory = room_.take(frames::bytesForRender(render->scene(), render->workers()),
                                         "a render of " + render->scene().label, std::chrono::seconds(5));

    std::lock_guard<std::mutex> lock(mutex_);
    memory_ = std::move(memory);
    notes_ = std::move(notes);
    state_ = "running";
    message_.clear();
    output_ = Output{options.outDir, render->toClip() ? render->output() : "",
                     render->toClip() ? std::vector<std::string>{} : render->frameNames()};
    done_ = encoded_ = 0;
    total_ = any ? render->frameCount() : 0;
    started_ = std::chrono::steady_clock::now();
    thread_ = std::thread(&StudioRender::run, this, std::move(render));
}

// A render whose one worker needs more than the whole room is refused as a
// frame that size is, out of memory, before a worker starts; a scene that
// does not read is left to the render to name.
void StudioRender::refuseWhatNeverFits(const frames::RenderOptions& options, const frames::RenderJob& scene) {
    frames::RenderJob job = scene;
    job.depth = options.depth;
    std::optional<scene::Scene> read;
    try {
        read = job.scene();
    } catch (const platform::InputError&) {
        return;
    }
    const std::uint64_t bytes = frames::bytesForRender(*read, 1);
    if (bytes > room_.limit().total) room_.take(bytes, "a render of " + read->label, std::chrono::milliseconds(0));
}

void StudioRender::cancel() { cancelled_ = true; }

void StudioRender::run(std::unique_ptr<frames::SceneRender> render) {
    std::string state = "done";
    std::string message;
    try {
        if (render->frameCount() > 0 && render->run() != 0) state = "cancelled";
        if (state == "done") render->report();
    } catch (const std::exception& e) {
        state = "failed";
        message = e.what();
    }
    render.reset();  // the workers and encoders end, and what is unfinished goes, before the page hears of it
    finish(state, message);
}

void StudioRender::finish(const std::string& state, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    memory_.release();
    elapsed_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    state_ = state;
    message_ = message;
}

scene::Json StudioRender::progress() {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool running = state_ == "running";
    const bool clip = !output_.clip.empty();
    const double elapsed =
        running ? std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count() : elapsed_;
    // A clip is done when its encoders have taken every frame.
    const long counted = clip ? encoded_ : done_;
    scene::Json left = nullptr;
    if (running && counted > 0) left = elapsed / counted * (total_ - counted);
    if (state_ == "done") left = 0;
    // Frames are there to show once the render has ended; a clip only when it was written.
    const bool shown = !running && state_ != "idle" && (!clip || state_ == "done");
    return scene::Json{{"state", state_},
                       {"done", done_},
                       {"encoded", clip ? scene::Json(encoded_) : scene::Json(nullptr)},
                       {"total", total_},
                       {"elapsed", elapsed},
                       {"left", left},
                       {"folder", output_.folder},
                       {"clip", clip ? scene::Json(output_.clip) : scene::Json(nullptr)},
                       {"output", shown ? scene::Json("/api/render/output") : scene::Json(nullptr)},
                       {"message", message_},
                       {"notes", running || !notes_ ? std::string() : notes_->str()}};
}

StudioRender::Output StudioRender::output() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == "running") throw RequestError(409, "the render is still running; its output is linked once it ends");
    if (state_ == "idle") throw RequestError(404, "nothing has been rendered yet; Render first");
    if (!output_.clip.empty() && state_ != "done")
        throw RequestError(404, "the last render wrote no clip (it was " + state_ + ")");
    return output_;
}

}  // namespace studio
