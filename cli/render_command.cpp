#include "cli/render_command.h"

#include <CLI/CLI.hpp>

#include "frames/module_locator.h"
#include "frames/scene_render.h"
#include "platform/command_errors.h"

namespace cli {

CLI::App* addRenderCommand(CLI::App& app, RenderOptions& o) {
    CLI::App* cmd = app.add_subcommand(
        "render", "Render a scene (or, without one, the built-in demo) to numbered frames");
    cmd->add_option("scene", o.scenePath, "The scene file (JSON); without one, the built-in demo");
    cmd->add_option("-o,--output", o.outDir, "The folder for the frames (created if missing)")
        ->capture_default_str();
    cmd->add_option("--frames", o.frames, "Render only frame A, or frames A to B (A-B), e.g. for a render farm");
    cmd->add_option("--depth", o.depth, "Bits per channel, overriding the scene's")->check(CLI::IsMember(frames::renderDepths()));
    cmd->add_option("--format", o.format, "png, or exr (32-bit only); default: PNG, or EXR at 32 bits. "
                    "Or a clip through ffmpeg: mov (ProRes 4444 with alpha), webm (VP9 with alpha), mp4 (H.264), gif")
        ->check(CLI::IsMember(frames::renderFormats()));
    cmd->add_option("--exr-encoding", o.exrEncoding,
                    "EXR colour: linear (the sRGB transfer undone, as compositors expect) or srgb (the values as drawn)")
        ->capture_default_str();
    cmd->add_flag("--transparent", o.transparent,
                  "Leave the scene's background out, so the frames' alpha is their own (PNG, EXR, mov, webm; a gif's "
                  "pixels under half alpha are its transparent colour); mp4 holds no alpha");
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
    return platform::reportingErrors([&] { return frames::renderScene(options); });
}

}  // namespace cli
