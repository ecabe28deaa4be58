#include "frames/scene_render.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "emulator/usable_cpus.h"
#include "frames/clip_output.h"
#include "frames/frame_renderer.h"
#include "frames/frame_shard.h"
#include "frames/frame_thread.h"
#include "frames/memory_budget.h"
#include "frames/module_locator.h"
#include "frames/progress.h"
#include "frames/render_output.h"
#include "frames/renderer_loading.h"
#include "frames/stale_frames.h"
#include "frames/worker_pool.h"
#include "platform/input_error.h"
#include "platform/render_interrupt.h"
#include "scene/scene_warnings.h"
#include "scene/setting_notes.h"

namespace frames {

namespace {

// "interrupted: 2 of 10 frames complete in out/; no partial frame is left".
std::string interruptedLine(long done, long total, const std::string& outDir) {
    return "interrupted: " + std::to_string(done) + " of " + std::to_string(total) + " frames complete in " + outDir +
           "/; no partial frame is left";
}

// Stale frames: numbered as this scene's frames, outside its range.
void reportCleaned(const RenderOptions& options, const scene::Scene& scene, FrameFileType type, std::ostream& err) {
    const auto stale = staleFrames(options.outDir, scene.name, type, scene.frames);
    const std::size_t n = removeStaleFrames(options.outDir, stale);
    if (n > 0 && !options.quiet)
        err << "note: removed " << n << (n == 1 ? " frame" : " frames") << " of an earlier render from "
                  << options.outDir << "/ (" << stale.front() << (n > 1 ? " to " + stale.back() : "") << ")\n";
}

void reportStale(const RenderOptions& options, const scene::Scene& scene, FrameFileType type, std::ostream& err) {
    const auto stale = staleFrames(options.outDir, scene.name, type, scene.frames);
    if (!stale.empty()) err << staleFramesNote(stale, options.outDir, scene.frames) << "\n";
}

}  // namespace

// One render, from its options to its exit status: started, checked, run and
// reported, in that order.
struct SceneRender::Render {
    Render(const RenderOptions& o, RenderHooks h) : options(o), hooks(std::move(h)) {}
    const RenderOptions options;
    const RenderHooks hooks;
    std::ostream& err() const { return *hooks.err; }
    bool stopped() const { return hooks.stopRequested && hooks.stopRequested(); }
    void progressed(long encoded) const {
        if (hooks.progressed) hooks.progressed(done, encoded);
    }
    unsigned cores = static_cast<unsigned>(emulator::usableCpus());
    scene::FrameRange range;
    std::optional<FrameShard> shard;
    MemoryLimit memory;
    // Declared first so that it goes last: the workers stop before a clip
    // removes the folder they write its frames in.
    std::unique_ptr<ClipOutput> clip;
    std::unique_ptr<WorkerPool> pool;
    RenderJob job;
    scene::Scene scene;
    std::vector<long> frames;
    int workers = 1;
    std::size_t ahead = 0;  // frames the workers may render ahead of a clip's encoders
    std::unique_ptr<FrameRenderer> renderer;
    // A render one process makes anyway makes its frames in this one, where
    // the hooks allow it; the thread goes first, as it reads the job and the
    // scene while it loads.
    bool inProcess = false;
    std::unique_ptr<FrameThread> frameThread;
    long done = 0;
    double seconds = 0;
};

namespace {

// Reads the options and the scene, and the frames and workers they make;
// the first workers start before the scene is read, and read it meanwhile.
// Returns the encoders a clip takes (0 for frames).
std::size_t readScene(SceneRender::Render& r) {
    const RenderOptions& options = r.options;
    // The option is checked first: it is the cheapest mistake to report.
    scene::FrameRange framesOption;
    checkRenderChoices(options, r.hooks.names);
    if (!options.frames.empty()) framesOption = scene::parseFrameRange(options.frames, r.hooks.names.frames);
    if (!options.shard.empty()) {
        r.shard = parseFrameShard(options.shard, processEnvironment());
        checkShardable(options.format, "--shard");
    }
    r.memory = r.hooks.memory ? *r.hooks.memory : memoryLimit(options.memory);
    const RenderFieldNames& names = r.hooks.names;
    if (options.transparent && options.format == "mp4")
        throw platform::InputError(names.transparent + ": mp4 holds no alpha; for a clip with alpha use " +
                                   names.format + " mov or webm, or leave out " + names.transparent);
    const bool toClip = isClipFormat(options.format);
    // The first workers of a sequence start as soon as it is known to be one:
    // as many as --jobs asks for (up to the cores), or else one, and they read
    // the scene while this process does. A render of one frame starts none
    // where it may be made in this process. A clip's workers start nicer, once
    // the scene says how many.
    const bool mayUseWorkers = !toClip;
    const auto startFirstWorkers = [&] {
        r.pool = std::make_unique<WorkerPool>(
            options.jobs > 0 ? std::min(options.jobs, static_cast<int>(r.cores)) : 1, workerExecutable());
    };
    if (mayUseWorkers && (!r.hooks.renderHere || (!options.frames.empty() && framesOption.first < framesOption.last)))
        startFirstWorkers();
    if (r.hooks.scene) {
        r.job = *r.hooks.scene;
        r.job.depth = options.depth;
        r.job.outDir = options.outDir;
    } else {
        r.job = jobForScene(options.scenePath, options.depth, options.outDir, options.plugin);
    }
    r.job.transparent = options.transparent;
    if (r.pool) r.pool->sendScene(r.job);
    r.scene = r.job.scene();
    if (mayUseWorkers && !r.pool && options.frames.empty() && r.scene.frames.count() > 1) {
        startFirstWorkers();
        r.pool->sendScene(r.job);
    }
    if (!options.quiet) scene::printWarnings(r.scene, r.err());
    // A clip made for its alpha whose background fills every pixel has none.
    if (!options.quiet && (options.format == "mov" || options.format == "webm") && r.scene.background.alpha == 255)
        r.err() << "note: the scene's \"background\" is opaque, so the " << options.format
                << "'s alpha is 255 everywhere; " << names.transparent << " leaves the background out\n";
    r.job.fileType = frameFileType(r.scene.depth, options.format, names);
    r.job.exrEncoding = parseExrEncoding(options.exrEncoding);
    if (!options.frames.empty()) scene::requireWithin(framesOption, r.scene.frames, names.frames);
    r.range = options.frames.empty() ? r.scene.frames : framesOption;
    const std::optional<scene::FrameRange> part = r.shard ? shardOf(r.range, *r.shard) : r.range;
    r.frames = part ? part->frames() : std::vector<long>{};
    const long count = static_cast<long>(r.frames.size());

    // A clip's encoders hold frames of their own: the workers have the rest.
    // As many as keep up with the workers asked for, or with one per core.
    const int renderers = options.jobs > 0 ? static_cast<int>(std::min<long>(options.jobs, count)) : static_cast<int>(r.cores);
    const std::size_t parts =
        toClip && count > 0
            ? partsThatFit(r.scene, options.format, ClipOutput::defaultParts(options.format, r.frames.size(), renderers),
                           r.memory.available)
            : 0;
    const std::uint64_t encoder = encoderBytes(r.scene, options.format, parts);
    requireRoomForFrame(r.scene, r.memory, encoder);
    const MemoryLimit forWorkers = setAside(r.memory, encoder);
    r.workers = options.jobs > 0 ? static_cast<int>(std::max(1L, std::min<long>(options.jobs, count)))
                                 : defaultWorkers(r.scene, count, forWorkers.available, r.cores);
    r.job.iterationThreads = options.threads > 0 ? options.threads : std::max(1, static_cast<int>(r.cores) / r.workers);
    if (parts > 0) r.ahead = framesAhead(r.scene, r.workers, forWorkers.available);
    // A sequence keeps its worker even for --jobs 1: measured on the demo, one
    // worker renders its 48 frames some 8-10 % faster than this process, its
    // allocator's huge pages and all, which outweighs its start.
    r.inProcess = r.hooks.renderHere && !toClip && count == 1;
    return parts;
}

// Starts the processes, each as early as what it needs is known, so that
// their start-up overlaps the checks.
void start(SceneRender::Render& r) {
    const RenderOptions& options = r.options;
    const std::size_t parts = readScene(r);
    // A clip's encoder starts first, as the slowest to start; it writes
    // nothing before its first frame. The workers write nothing before they
    // are handed a frame.
    if (parts > 0) {
        r.clip = std::make_unique<ClipOutput>(options.format, r.scene, options.outDir, options.quiet ? nullptr : &r.err());
        r.job.outDir = r.clip->framesDir();
        r.clip->start(r.frames, parts);
    }
    if (r.frames.empty() || r.inProcess)
        r.pool.reset();
    else if (r.pool)
        r.pool->resize(r.workers);
    else
        r.pool = std::make_unique<WorkerPool>(r.workers, workerExecutable(), ClipOutput::workerNiceness);
    if (r.pool) r.pool->assign(r.job);
}

// Everything about the input is checked before the first file is written;
// false when there is nothing to render (an empty shard).
bool check(SceneRender::Render& r) {
    const RenderOptions& options = r.options;
    // Applying the scene checks its effect settings against the module.
    if (r.inProcess) {
        r.frameThread = std::make_unique<FrameThread>([&r] { return loadRenderer(r.job, r.scene, true); });
        // A stop while the module loads goes straight to the render, which stops.
        if (!r.frameThread->waitLoaded([&r] { return r.stopped(); })) return true;
    } else {
        r.renderer = std::make_unique<FrameRenderer>(r.job, r.scene);
    }
    if (!options.quiet) scene::printSettingNotes(r.scene, r.job.modulePath, r.err());
    if (r.scene.footage) r.scene.footage->check(r.frames, r.scene.label + ": layer.image: ");
    prepareOutputFolder(options.outDir);
    // What renders killed outright left here goes before this one adds its own.
    sweepAbandonedTemporaries(options.outDir);
    if (options.clean && !isClipFormat(options.format)) reportCleaned(options, r.scene, r.job.fileType, r.err());
    if (r.frames.empty()) {
        if (!options.quiet) *r.hooks.out << emptyShardLine(*r.shard, r.range) << std::endl;
        return false;
    }
    if (r.clip) r.clip->openFramesFolder();
    return true;
}

// A worker stopped may still be creating or writing its frame's temporary
// file: only once it has been waited for is what it left there to remove.
void stopWorkers(SceneRender::Render& r) {
    if (r.pool) r.pool->stop();
}

// Renders the frames (and encodes the clip); the exit status. An interrupt or
// a failure leaves no partial frame and no clip.
int run(SceneRender::Render& r) {
    const long count = static_cast<long>(r.frames.size());
    std::vector<std::string> names;
    for (long f : r.frames) names.push_back(frameFileName(r.scene.name, f, r.job.fileType));
    Progress progress(r.err(), r.hooks.progress, count);
    // A clip's progress is the encoder's: a frame counts once it has taken it.
    const auto counted = [&r] { return r.clip ? r.clip->framesTaken() : r.done; };
    try {
        // The workers load their own.
        r.renderer.reset();
        if (r.stopped()) throw platform::Interrupted{};
        WorkerPool::HandOutLimit limit;
        if (r.clip) {
            limit.allowed = [&r] { return static_cast<std::size_t>(r.clip->framesTaken()) + r.ahead; };
            limit.wakeFd = r.clip->takenFd();
        }
        const auto tick = [&] {
            // A stop asked for by the caller ends the encoders' wait as a signal does.
            if (r.stopped()) throw platform::Interrupted{};
            progress.update(counted());
            r.progressed(counted());
            if (r.clip) r.clip->check();
        };
        const auto done = [&](long frame) {
            ++r.done;
            if (r.clip) r.clip->frameDone(frame);
            progress.update(counted());
            r.progressed(counted());
        };
        const auto stopped = [&] { return r.stopped(); };
        if (r.frameThread)
            r.frameThread->render(r.frames, done, stopped, tick);
        else
            r.pool->render(r.clip ? r.clip->renderOrder() : r.frames, done, stopped, tick, r.clip ? &limit : nullptr);
        if (r.clip) r.clip->finish(tick);
        progress.update(count);
        r.progressed(count);
    } catch (const platform::Interrupted&) {
        stopWorkers(r);
        removeTemporaryFrames(r.options.outDir, names);
        progress.finish();
        if (r.clip)
            r.err() << "interrupted: " << r.clip->finalPath() << " is not written (" << r.done << " of " << count
                      << " frames had rendered)\n";
        else
            r.err() << interruptedLine(r.done, count, r.options.outDir) << "\n";
        const int status = 128 + platform::interruptSignal();
        // A frame under way cannot be stopped: the process ends with it.
        if (r.frameThread) r.frameThread->end(status);
        return status;
    } catch (...) {
        stopWorkers(r);
        removeTemporaryFrames(r.options.outDir, names);
        progress.finish();
        throw;
    }
    progress.finish();
    r.seconds = progress.elapsedSeconds();
    return 0;
}

void report(const SceneRender::Render& r) {
    if (r.options.quiet) return;
    if (!r.clip) reportStale(r.options, r.scene, r.job.fileType, r.err());
    *r.hooks.out << summaryLine(static_cast<long>(r.frames.size()), r.seconds, r.workers,
                                     r.clip ? r.clip->finalPath() : r.options.outDir, r.clip != nullptr)
              << std::endl;
}

}  // namespace

SceneRender::SceneRender(const RenderOptions& options, RenderHooks hooks)
    : r_(std::make_unique<Render>(options, std::move(hooks))) {}

SceneRender::~SceneRender() = default;

bool SceneRender::prepare() {
    start(*r_);
    return check(*r_);
}

int SceneRender::run() { return frames::run(*r_); }

void SceneRender::report() const { frames::report(*r_); }

const scene::Scene& SceneRender::scene() const { return r_->scene; }

int SceneRender::workers() const { return r_->workers; }

long SceneRender::frameCount() const { return static_cast<long>(r_->frames.size()); }

bool SceneRender::toClip() const { return r_->clip != nullptr; }

std::string SceneRender::output() const { return r_->clip ? r_->clip->finalPath() : r_->options.outDir; }

std::vector<std::string> SceneRender::frameNames() const {
    std::vector<std::string> names;
    for (long f : r_->frames) names.push_back(frameFileName(r_->scene.name, f, r_->job.fileType));
    return names;
}

int renderScene(const RenderOptions& options) {
    // From here on a signal stops the render cleanly, whenever it comes.
    platform::InterruptWatch watch;
    RenderHooks hooks;
    hooks.stopRequested = [&watch] { return watch.interrupted(); };
    hooks.renderHere = true;
    if (!options.quiet && ::isatty(STDERR_FILENO))
        hooks.progress = Progress::Mode::Live;
    else if (!options.quiet && options.progress)
        hooks.progress = Progress::Mode::Lines;
    SceneRender render(options, std::move(hooks));
    if (!render.prepare()) return 0;
    if (const int status = render.run(); status != 0) return status;
    render.report();
    return 0;
}

}  // namespace frames
