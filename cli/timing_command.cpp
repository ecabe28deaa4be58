#include "cli/timing_command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "platform/command_errors.h"
#include "frames/module_locator.h"
#include "scene/param_describe.h"
#include "scene/reveal_timing.h"
#include "scene/scene_timing.h"
#include "scene/scene_warnings.h"
#include "scene/setting_notes.h"

namespace cli {

namespace {

std::string frameText(long frame) {
    if (frame == scene::never) return "never";
    if (frame == scene::showsFromStart) return "from the start";
    return std::to_string(frame);
}

std::string completeText(long frame) { return frame == scene::neverChanges ? "throughout" : std::to_string(frame); }

std::string percent(double value) { return scene::numberText(value) + " %"; }

std::string keyframesText(const std::vector<emulator::Keyframe>& keys) {
    std::string out;
    const std::size_t shown = std::min<std::size_t>(keys.size(), 6);
    for (std::size_t i = 0; i < shown; ++i)
        out += (i ? ", " : "") + percent(keys[i].value.number) + " at frame " + scene::numberText(keys[i].frame);
    if (shown < keys.size()) out += ", ... (" + std::to_string(keys.size()) + " keyframes)";
    return out;
}

// Only 1 takes the singular, so 0 reads "0 frames".
std::string plural(long n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void putRow(const char* row, std::ostream& out) {
    std::string text(row);
    // Empty columns are padded to their width, which would leave blanks at the end of the row. For
    // a row of blanks alone the search gives npos, and adding 1 wraps to 0, so the whole text
    // goes.
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << "\n";
}

void printTable(const scene::RevealTiming& t, std::ostream& out) {
    const bool timed = t.state == scene::RevealTiming::State::Animated;
    char line[160];
    std::snprintf(line, sizeof line, "  %-12s %9s %9s %15s %15s", "path", "vertices", "segments",
                  timed ? "starts" : "", timed ? "complete" : "");
    putRow(line, out);
    for (const scene::PathTiming& p : t.paths) {
        const std::string start = !timed ? "" : t.perPath ? frameText(p.start) : "-";
        const std::string complete = !timed ? "" : t.perPath ? completeText(p.complete) : "-";
        std::snprintf(line, sizeof line, "  %-12s %9d %9d %15s %15s", p.name.c_str(), p.vertices, p.segments,
                      start.c_str(), complete.c_str());
        putRow(line, out);
    }
}

// The report as the command prints it.
void printRevealTiming(const scene::RevealTiming& t, const scene::Scene& scene, std::ostream& out) {
    out << scene.label << ": ";
    if (t.source.empty()) {
        out << "no mask is chosen, so the layer passes through and nothing is drawn\n";
        return;
    }
    long vertices = 0;
    for (const scene::PathTiming& p : t.paths) vertices += p.vertices;
    if (t.source == "text layer")
        out << "a text layer of " << plural(static_cast<long>(t.paths.size()), "outline", "outlines") << " ("
            << plural(vertices, "vertex", "vertices") << ")";
    else
        out << t.source << " (" << plural(vertices, "vertex", "vertices") << ")";
    switch (t.state) {
        case scene::RevealTiming::State::Off:
            out << "; Animation > Enable is off, so every frame shows the whole diagram\n";
            printTable(t, out);
            return;
        case scene::RevealTiming::State::Constant:
            out << "; Completion holds " << percent(t.completion)
                << " without keyframes, so every frame shows the same diagram\n";
            printTable(t, out);
            return;
        case scene::RevealTiming::State::Animated: break;
    }
    out << "\n  Completion: " << keyframesText(t.keyframes) << "\n  Stagger: " << scene::numberText(t.stagger) << " frames: "
        << (t.stagger <= 0                      ? "every vertex reveals at once"
            : t.source.rfind("all ", 0) == 0 ? "each vertex starts that much after the one before it, mask after mask"
                                             : "each vertex (and each outline) starts that much after the one before it")
        << "\n";
    printTable(t, out);
    if (!t.perPath) out << "  (Order Modifier Random shuffles which outline goes when; the totals still hold)\n";

    if (t.start == scene::never) {
        out << "nothing of the diagram shows: Completion never rises above 0 %\n";
        return;
    }
    out << "the diagram starts " << (t.start == scene::showsFromStart ? "showing before the first keyframe" : "at frame " + std::to_string(t.start));
    if (t.complete == scene::neverChanges) {
        out << " and never changes\n";
        return;
    }
    if (t.completion >= 100)
        out << " and is complete at frame " << t.complete << "\n";
    else
        out << " and stops changing at frame " << t.complete << ", at " << percent(t.completion)
            << " (Completion never reaches 100 %)\n";
    if (t.complete > scene.frames.last)
        out << "the scene renders frames " << scene.frames.text() << ": its last frame comes "
            << plural(t.complete - scene.frames.last, "frame", "frames") << " before that\n";
}

}  // namespace

CLI::App* addTimingCommand(CLI::App& app, TimingOptions& options) {
    CLI::App* cmd = app.add_subcommand(
        "timing", "Print when each path of a scene starts and finishes revealing, and when the diagram is complete");
    cmd->add_option("scene", options.scene, "Scene file (JSON)")->required();
    frames::addPluginOption(*cmd, options.plugin);
    return cmd;
}

int runTiming(const TimingOptions& options) {
    return platform::reportingErrors([&] {
        const scene::Scene scene = scene::loadScene(options.scene);
        const std::string module = frames::locateModule(options.plugin);
        scene::printWarnings(scene, std::cerr);
        scene::printSettingNotes(scene, module, std::cerr);
        // Each entry as the host keeps a layer's effects, its own parameters and
        // timing; a "Mask": "all" entry is one diagram.
        const std::vector<scene::EntryTiming> entries = scene::measureSceneTiming(module, scene);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries.size() > 1)
                std::cout << (i ? "\n" : "") << "Effect " << i + 1 << " of " << entries.size() << " ("
                          << entries[i].title << ")\n";
            printRevealTiming(entries[i].timing, scene, std::cout);
        }
        return 0;
    });
}

}  // namespace cli
