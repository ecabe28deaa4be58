#include "cli/render_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <optional>
#include <thread>

#include "frames/clip_output.h"
#include "platform/command_errors.h"
#include "frames/frame_renderer.h"
#include "frames/frame_shard.h"
#include "platform/input_error.h"
#include "frames/memory_budget.h"
#include "frames/module_locator.h"
#include "frames/progress.h"
#include "platform/render_interrupt.h"
#include "frames/render_output.h"
#include "scene/scene_warnings.h"
#include "cli/setting_notes.h"
#include "frames/stale_frames.h"
#include "frames/worker_pool.h"

namespace cli {

namespace {

frames::Progress::Mode progressMode(const RenderOptions& options) {
    if (options.quiet) return frames::Progress::Mode::Off;
    if (::isatty(STDERR_FILENO)) return frames::Progress::Mode::Live;
    return options.progress ? frames::Progress::Mode::Lines : frames::Progress::Mode::Off;
}

// "interrupted: 2 of 10 frames complete in out/; no partial frame is left".
std::string interruptedLine(long done, long total, const std::string& outDir) {
    return "interrupted: " + std::to_string(done) + " of " + std::to_string(total) + " frames complete in " + outDir +
           "/; no partial frame is left";
}

// Stale frames: numbered as this scene's frames, outside its range.
void reportCleaned(const RenderOptions& options, const scene::Scene& scene, frames::FrameFileType type) {
    const auto stale = frames::staleFrames(options.outDir, scene.name, type, scene.frames);
    const std::size_t n = frames::removeStaleFrames(options.outDir, stale);
    if (n > 0 && !options.quiet)
        std::cerr << "note: removed " << n << (n == 1 ? " frame" : " frames") << " of an earlier render from "
                  << options.outDir << "/ (" << stale.front() << (n > 1 ? " to " + stale.back() : "") << ")\n";
}

void reportStale(const RenderOptions& options, const scene::Scene& scene, frames::FrameFileType type) {
    const auto stale = frames::staleFrames(options.outDir, scene.name, type, scene.frames);
    if (!stale.empty()) std::cerr << frames::staleFramesNote(stale, options.outDir, scene.frames) << "\n";
}

int render(const RenderOptions& options) {
    // From here on a signal stops the render cleanly, whenever it comes.
    platform::InterruptWatch watch;
    // The option is checked first: it is the cheapest mistake to report.
    scene::FrameRange framesOption;
    if (!options.frames.empty()) framesOption = scene::parseFrameRange(options.frames);
    std::optional<frames::FrameShard> shard;
    if (!options.shard.empty()) {
        shard = frames::parseFrameShard(options.shard, frames::processEnvironment());
        frames::checkShardable(options.format, "--shard");
    }
    const frames::MemoryLimit memory = frames::memoryLimit(options.memory);

    // The first workers start before the scene is read, so that their start-up
    // overlaps the reading and checking of it: as many as --jobs asks for (up
    // to the cores), or else one, all that a render of one frame needs. A
    // clip's workers start nicer, once the scene says how many.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Declared first so that it goes last: the workers stop before a clip
    // removes the folder they write its frames in.
    std::unique_ptr<frames::ClipOutput> clip;
    std::unique_ptr<frames::WorkerPool> pool;
    if (!frames::isClipFormat(options.format))
        pool = std::make_unique<frames::WorkerPool>(options.jobs > 0 ? std::min(options.jobs, static_cast<int>(cores)) : 1,
                                            frames::workerExecutable());

    frames::RenderJob job = frames::jobForScene(options.scenePath, options.depth, options.outDir, options.plugin);
    // The first worker reads the scene while this command does.
    if (pool) pool->sendScene(job);
    scene::Scene scene = job.scene();
    if (!options.quiet) scene::printWarnings(scene, std::cerr);
    job.fileType = frames::frameFileType(scene.depth, options.format);
    job.exrEncoding = frames::parseExrEncoding(options.exrEncoding);
    if (!options.frames.empty()) scene::requireWithin(framesOption, scene.frames);
    const scene::FrameRange range = options.frames.empty() ? scene.frames : framesOption;
    const std::optional<scene::FrameRange> part = shard ? frames::shardOf(range, *shard) : range;
    const std::vector<long> frames = part ? part->frames() : std::vector<long>{};

    frames::requireRoomForFrame(scene, memory);

    const long count = static_cast<long>(frames.size());
    const int workers = options.jobs > 0 ? static_cast<int>(std::max(1L, std::min<long>(options.jobs, count)))
                                         : frames::defaultWorkers(scene, count, memory.available, cores);
    job.iterationThreads = options.threads > 0 ? options.threads : std::max(1, static_cast<int>(cores) / workers);

    // A clip's encoder starts first, as the slowest to start; it writes
    // nothing before its first frame. The other workers start now and get
    // their job: their start-up and loading overlap the checks below. They
    // write nothing before they are handed a frame.
    if (!frames.empty() && frames::isClipFormat(options.format)) {
        clip = std::make_unique<frames::ClipOutput>(options.format, scene, options.outDir, options.quiet ? nullptr : &std::cerr);
        job.outDir = clip->framesDir();
        clip->start(frames);
    }
    if (frames.empty())
        pool.reset();
    else if (pool)
        pool->resize(workers);
    else
        pool = std::make_unique<frames::WorkerPool>(workers, frames::workerExecutable(), frames::ClipOutput::workerNiceness);
    if (pool) pool->assign(job);

    // Everything about the input is checked before the first file is written:
    // applying the scene here checks its effect settings against the module.
    auto renderer = std::make_unique<frames::FrameRenderer>(job, scene);
    if (!options.quiet) printSettingNotes(scene, job.modulePath, std::cerr);
    if (scene.footage) scene.footage->check(frames, scene.label + ": layer.image: ");
    frames::prepareOutputFolder(options.outDir);
    if (options.clean && !frames::isClipFormat(options.format)) reportCleaned(options, scene, job.fileType);
    if (frames.empty()) {
        if (!options.quiet) std::cout << frames::emptyShardLine(*shard, range) << std::endl;
        return 0;
    }
    if (clip) clip->openFramesFolder();

    std::vector<std::string> names;
    for (long f : frames) names.push_back(frames::frameFileName(scene.name, f, job.fileType));

    frames::Progress progress(std::cerr, progressMode(options), count);
    long done = 0;
    try {
        // Even one worker renders in a process of its own, so that a signal
        // can stop it in the middle of a frame.
        renderer.reset();
        if (watch.interrupted()) throw platform::Interrupted{};
        pool->render(
            clip ? clip->renderOrder() : frames,
            [&](long frame) {
                progress.update(++done);
                if (clip) clip->frameDone(frame);
            },
            [&] { return watch.interrupted(); },
            [&] {
                progress.update(done);
                if (clip) clip->check();
            });
        if (clip) clip->finish();
    } catch (const platform::Interrupted&) {
        frames::removeTemporaryFrames(options.outDir, names);
        progress.finish();
        if (clip)
            std::cerr << "interrupted: " << clip->finalPath() << " is not written (" << done << " of " << count
                      << " frames had rendered)\n";
        else
            std::cerr << interruptedLine(done, count, options.outDir) << "\n";
        return 128 + watch.signalNumber();
    } catch (...) {
        frames::removeTemporaryFrames(options.outDir, names);
        progress.finish();
        throw;
    }
    progress.finish();
    if (!options.quiet && !clip) reportStale(options, scene, job.fileType);
    if (!options.quiet)
        std::cout << frames::summaryLine(static_cast<long>(frames.size()), progress.elapsedSeconds(), workers,
                                 clip ? clip->finalPath() : options.outDir, clip != nullptr)
                  << std::endl;
    return 0;
}

}  // namespace

CLI::App* addRenderCommand(CLI::App& app, RenderOptions& o) {
    CLI::App* cmd = app.add_subcommand(
        "render", "Render a scene (or, without one, the built-in demo) to numbered frames");
    cmd->add_option("scene", o.scenePath, "The scene file (JSON); without one, the built-in demo");
    cmd->add_option("-o,--output", o.outDir, "The folder for the frames (created if missing)")
        ->capture_default_str();
    cmd->add_option("--frames", o.frames, "Render only frame A, or frames A to B (A-B), e.g. for a render farm");
    cmd->add_option("--depth", o.depth, "Bits per channel, overriding the scene's")->check(CLI::IsMember({8, 16, 32}));
    cmd->add_option("--format", o.format, "png, or exr (32-bit only); default: PNG, or EXR at 32 bits. "
                    "Or a clip through ffmpeg: mov (ProRes 4444 with alpha), webm (VP9 with alpha), mp4 (H.264), gif")
        ->check(CLI::IsMember({"png", "exr", "mov", "webm", "mp4", "gif"}));
    cmd->add_option("--exr-encoding", o.exrEncoding,
                    "EXR colour: linear (the sRGB transfer undone, as compositors expect) or srgb (the values as drawn)")
        ->capture_default_str();
    cmd->add_flag("--clean", o.clean,
                  "First remove frames of an earlier render that are numbered outside the scene's frames");
    cmd->add_option("--shard", o.shard,
                    "Render only the I-th of N equal parts of the frames (I/N, from 0), or slurm/N in a job array");
    cmd->add_option("-j,--jobs", o.jobs, "Worker processes (default: one per core, as many as the memory holds, at most one per frame)")
        ->check(CLI::Range(1, 1024));
    cmd->add_option("--threads", o.threads,
                    "Threads per worker for the host's pixel work (default: the cores divided by the workers); "
                    "frames are the same for any number")
        ->check(CLI::Range(1, 1024));
    cmd->add_option("--memory", o.memory,
                    "The memory the render may use, e.g. 8G (default: the machine's); sets how many workers fit");
    frames::addPluginOption(*cmd, o.plugin);
    cmd->add_flag("-q,--quiet", o.quiet, "Print nothing but errors");
    cmd->add_flag("--progress", o.progress, "Show progress even when standard error is not a terminal");
    return cmd;
}

int runRender(const RenderOptions& options) {
    return platform::reportingErrors([&] { return render(options); });
}

}  // namespace cli
