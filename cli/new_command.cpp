/*
 * Writes a starter scene from either a text or an SVG file. runNew picks the path from the parsed
 * options; each path builds the scene's JSON, passes it to writeSceneFile and prints a summary
 * with the command that renders it. The text path plans the reveal before writing, since the frame
 * range depends on the plan, while the SVG path loads the written file again to report what it
 * holds.
 */
#include "cli/new_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/command_errors.h"
#include "cli/input_error.h"
#include "cli/module_locator.h"
#include "cli/param_describe.h"
#include "cli/reveal_planner.h"
#include "cli/scene.h"
#include "cli/scene_warnings.h"
#include "cli/starter_scene.h"
#include "cli/starter_svg.h"
#include "cli/temporary_name.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// Through a temporary name, so an existing scene is never left half replaced.
void writeSceneFile(const std::string& path, const std::string& text, bool force) {
    // The error_code overloads keep the filesystem calls from throwing, so the messages below are
    // the ones the user gets. The refusal comes before the temporary file is made and leaves
    // nothing behind.
    std::error_code ec;
    if (!force && fs::exists(path, ec))
        throw InputError(path + ": exists already; give --force to replace it, or -o another file");
    const std::string temp = temporaryPath(path);
    {
        std::ofstream out(temp, std::ios::binary);
        out << text;
        // Closing flushes the buffer, so a full disk shows up in the test below and not after the
        // rename.
        out.close();
        if (!out) {
            // Read errno first, as removing the file may change it.
            const std::string reason = std::strerror(errno);
            fs::remove(temp, ec);
            throw InputError(path + ": cannot write the scene: " + reason);
        }
    }
    // rename replaces an existing file in one step, so a reader finds either the old scene or the
    // whole new one.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        fs::remove(temp, ec);
        throw InputError(path + ": cannot write the scene: " + reason);
    }
}

int writeTextScene(const NewOptions& options) {
    Json scene = starterTextScene(options.text, options.font);
    const std::string path = options.output.empty() ? scene["name"].get<std::string>() + ".json" : options.output;
    // Made absolute first, because a bare file name has no parent path of its own.
    const fs::path baseDir = fs::absolute(fs::path(path)).parent_path();
    const RevealPlan plan = planReveal(scene, path, baseDir, locateModule(options.plugin), options.duration);
    // The last frame is known only once the reveal is planned: a plan complete at frame 48 gives
    // [0, 48]. It must be set before the scene is written.
    scene["frames"] = Json::array({0, plan.complete});
    writeSceneFile(path, sceneFileText(scene), options.force);
    std::cout << "wrote " << path << ": \"" << options.text << "\" in " << options.font << ", complete at frame "
              << plan.complete << " (Completion 0 to 100 % over frames 0-" << plan.reveal << ", stagger "
              << numberText(plan.stagger) << " frames)\n"
              << "render it with: knotwisp render " << path << "\n";
    return 0;
}

int writeSvgScene(const NewOptions& options) {
    const std::string stem = std::filesystem::path(options.svg).stem().string();
    const std::string path = options.output.empty() ? sceneNameFor(stem) + ".json" : options.output;
    const Json scene = starterSvgScene(options.svg, path);
    writeSceneFile(path, sceneFileText(scene), options.force);
    // The shape count, size and last frame printed below come from this reading. If loading
    // throws, the scene file is already in place.
    const Scene loaded = loadScene(path);
    printWarnings(loaded, std::cerr);
    std::cout << "wrote " << path << ": " << loaded.layer->masks.size() << " shapes of " << options.svg
              << ", drawn in over frames 0-" << loaded.frames.last << " at " << loaded.width << " x "
              << loaded.height << "\n"
              << "render it with: knotwisp render " << path << "\n";
    return 0;
}

}  // namespace

// The options are bound to o by reference and filled when the app parses, so o must outlive that.
CLI::App* addNewCommand(CLI::App& app, NewOptions& o) {
    CLI::App* cmd = app.add_subcommand("new", "Write a starter scene that draws its diagram in over a chosen time");
    cmd->add_option("svg", o.svg, "An SVG file whose shapes to draw, instead of --text");
    cmd->add_option("--text", o.text, "The text of a text layer");
    cmd->add_option("--font", o.font, "The font: a family and style, e.g. \"DejaVu Serif Bold\"")->capture_default_str();
    cmd->add_option("--duration", o.duration, "The frame at which the whole diagram is complete")
        ->capture_default_str()
        ->check(CLI::Range(1L, 100000L));
    cmd->add_option("-o,--output", o.output, "The scene file to write (default: NAME.json here)");
    cmd->add_flag("--force", o.force, "Replace the scene file if it exists");
    addPluginOption(*cmd, o.plugin);
    return cmd;
}

int runNew(const NewOptions& options) {
    // Both the checks and the writing run inside this call, so that an InputError from any of them
    // passes through reportingErrors.
    return reportingErrors([&] {
        if (!options.svg.empty() && !options.text.empty())
            throw InputError("knotwisp new: give an SVG file or --text, not both");
        if (!options.svg.empty()) return writeSvgScene(options);
        if (options.text.empty())
            throw InputError("knotwisp new: give the text to draw, e.g. --text \"Hello\", or an SVG file, e.g. logo.svg");
        return writeTextScene(options);
    });
}

}  // namespace cli
