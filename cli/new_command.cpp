#include "cli/new_command.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <filesystem>
#include <iostream>

#include <nlohmann/json.hpp>

#include "platform/command_errors.h"
#include "platform/input_error.h"
#include "frames/module_locator.h"
#include "scene/param_describe.h"
#include "scene/reveal_planner.h"
#include "scene/scene.h"
#include "scene/scene_warnings.h"
#include "scene/starter_scene.h"
#include "scene/starter_svg.h"
#include "platform/whole_file.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// Replaced whole, so an existing scene is never left half replaced.
void writeSceneFile(const std::string& path, const std::string& text, bool force) {
    std::error_code ec;
    if (!force && fs::exists(path, ec))
        throw platform::InputError(path + ": exists already; give --force to replace it, or -o another file");
    platform::replaceFile(path, text);
}

scene::StarterFrame starterFrame(const NewOptions& options) {
    scene::StarterFrame frame = options.size.empty() ? scene::StarterFrame{} : scene::parseStarterSize(options.size);
    frame.fps = options.fps;
    return frame;
}

// The scene's frames and the reveal that fills them: N frames, 0 to N - 1,
// the last quarter holding the finished diagram.
struct Timeline {
    long frames = 0;
    long hold = 0;
    long completeAt = 0;  // as asked
    scene::RevealPlan plan;
};

Timeline planTimeline(scene::Json& scene, const std::string& path, const NewOptions& options) {
    Timeline t;
    const double fps = scene["fps"].get<double>();
    t.frames = options.duration  ? options.duration
               : options.seconds ? std::lround(options.seconds * fps)
                                 : std::lround(2 * fps);
    t.hold = std::lround(t.frames / 4.0);
    const long completeAt = t.completeAt = t.frames - 1 - t.hold;
    if (completeAt < 1)
        throw platform::InputError(
            (options.seconds ? "--seconds " + scene::numberText(options.seconds) + " (" + std::to_string(t.frames) +
                                   (t.frames == 1 ? " frame)" : " frames)")
                             : "--duration " + std::to_string(t.frames)) +
            ": expected 3 or more frames (the last quarter holds the finished diagram)");
    const fs::path baseDir = fs::absolute(fs::path(path)).parent_path();
    t.plan = scene::planReveal(scene, path, baseDir, frames::locateModule(options.plugin), completeAt);
    // A reveal that had to run longer keeps its hold after it.
    if (t.plan.lengthened) t.frames = t.plan.complete + 1 + t.hold;
    scene["frames"] = scene::Json::array({0, t.frames - 1});
    return t;
}

std::string revealText(const scene::RevealPlan& plan) {
    return "complete at frame " + std::to_string(plan.complete) + " (Completion 0 to 100 % over frames 0-" +
           std::to_string(plan.reveal) + ", stagger " + scene::numberText(plan.stagger) + " frames)";
}

void noteLengthened(const Timeline& t, const std::string& what) {
    if (!t.plan.lengthened) return;
    std::cerr << what << ": " << t.plan.vertices << " vertices are more than the smallest stagger step ("
              << scene::numberText(scene::smallestStagger) << " frames) spreads over frames 0-" << t.completeAt
              << "; the reveal is lengthened to complete at frame " << t.plan.complete << " and the scene to "
              << t.frames << " frames\n";
}

int writeTextScene(const NewOptions& options) {
    scene::Json scene = scene::starterTextScene(options.text, options.font, starterFrame(options));
    const std::string path = options.output.empty() ? scene["name"].get<std::string>() + ".json" : options.output;
    const Timeline t = planTimeline(scene, path, options);
    writeSceneFile(path, scene::sceneFileText(scene), options.force);
    scene::printWarnings(scene::loadScene(path), std::cerr);
    noteLengthened(t, "\"" + options.text + "\"");
    std::cout << "wrote " << path << ": \"" << options.text << "\" in " << options.font << ", frames 0-" << t.frames - 1
              << ", " << revealText(t.plan) << "\n"
              << "render it with: knotwisp render " << path << "\n";
    return 0;
}

int writeSvgScene(const NewOptions& options) {
    const std::string stem = std::filesystem::path(options.svg).stem().string();
    const std::string path = options.output.empty() ? scene::sceneNameFor(stem) + ".json" : options.output;
    scene::Json scene = scene::starterSvgScene(options.svg, path, starterFrame(options));
    const Timeline t = planTimeline(scene, path, options);
    writeSceneFile(path, scene::sceneFileText(scene), options.force);
    const scene::Scene loaded = scene::loadScene(path);
    scene::printWarnings(loaded, std::cerr);
    noteLengthened(t, options.svg);
    std::cout << "wrote " << path << ": " << loaded.layer->masks.size() << " shapes of " << options.svg << " at "
              << loaded.width << " x " << loaded.height << ", frames 0-" << t.frames - 1 << ", " << revealText(t.plan)
              << "\n"
              << "render it with: knotwisp render " << path << "\n";
    return 0;
}

}  // namespace

CLI::App* addNewCommand(CLI::App& app, NewOptions& o) {
    CLI::App* cmd = app.add_subcommand("new", "Write a starter scene that draws its diagram in over a chosen time");
    cmd->add_option("svg", o.svg, "An SVG file whose shapes to draw, instead of --text");
    cmd->add_option("--text", o.text, "The text of a text layer");
    cmd->add_option("--font", o.font, "The font: a family and style, e.g. \"DejaVu Serif Bold\"")->capture_default_str();
    cmd->add_option("--duration", o.duration,
                    "Frames of the scene (0 to N - 1); the diagram is complete with a quarter of them left "
                    "(default: two seconds)")
        ->check(CLI::Range(1L, 100000L));
    cmd->add_option("--seconds", o.seconds, "The same in seconds: round(S x fps) frames")
        ->check(CLI::Range(0.001, 100000.0))
        ->excludes("--duration");
    cmd->add_option("--size", o.size, "The scene's size: WIDTHxHEIGHT in pixels, or 720p, 1080p or 4k "
                                      "(default: 1280x720 for text, the drawing's own size for a file)");
    cmd->add_option("--fps", o.fps, "The scene's frame rate (default: 24)")->check(CLI::Range(0.01, 1000.0));
    cmd->add_option("-o,--output", o.output, "The scene file to write (default: NAME.json here)");
    cmd->add_flag("--force", o.force, "Replace the scene file if it exists");
    frames::addPluginOption(*cmd, o.plugin);
    return cmd;
}

int runNew(const NewOptions& options) {
    return platform::reportingErrors([&] {
        if (!options.svg.empty() && !options.text.empty())
            throw platform::InputError("knotwisp new: give an SVG file or --text, not both");
        if (!options.svg.empty()) return writeSvgScene(options);
        if (options.text.empty())
            throw platform::InputError("knotwisp new: give the text to draw, e.g. --text \"Hello\", or an SVG file, e.g. logo.svg");
        return writeTextScene(options);
    });
}

}  // namespace cli
