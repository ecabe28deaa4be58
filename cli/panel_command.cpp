#include "cli/panel_command.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <vector>

#include "platform/command_errors.h"
#include "frames/module_locator.h"
#include "cli/panel_view.h"
#include "scene/scene.h"
#include "scene/scene_effect.h"
#include "scene/scene_warnings.h"
#include "scene/setting_notes.h"
#include "emulator/layers/layer.h"

namespace cli {

namespace {

// Reports the first violation alone, as the loop returns in its first pass. Call it after the work
// on the host, since it reads what has been recorded up to then.
int brokenRules(emulator::Host& host) {
    for (const std::string& v : host.services().violations()) {
        std::cerr << "knotwisp: the effect broke a host rule: " << v << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

CLI::App* addPanelCommand(CLI::App& app, PanelOptions& options) {
    CLI::App* panel = app.add_subcommand("panel", "Print the effect panel as a user sees it for a scene "
                                                  "(default: freshly applied to a shape layer)");
    panel->add_option("scene", options.scene, "Scene file (JSON)");
    panel->add_flag("--all", options.all, "Also list hidden parameters, with each parameter's definition");
    frames::addPluginOption(*panel, options.plugin);
    return panel;
}

int runPanel(const PanelOptions& options) {
    return platform::reportingErrors([&] {
        const std::string module = frames::locateModule(options.plugin);
        if (options.scene.empty()) {
            emulator::Host host(module);
            auto layer = std::make_shared<emulator::Layer>();
            layer->width = 1920, layer->height = 1080;
            host.services().setLayer(layer);
            host.apply();
            printPanel(host, std::cout, options.all);
            return brokenRules(host);
        }
        const scene::Scene scene = scene::loadScene(options.scene);
        scene::printWarnings(scene, std::cerr);
        scene::printSettingNotes(scene, module, std::cerr);
        // Each entry as the host lists a layer's effects: in order, each with its
        // own panel. A "Mask": "all" entry is one instance to the user (its copies
        // share every setting but the mask), so it shows once, as the studio edits it.
        std::vector<std::size_t> entries;
        for (std::size_t i = 0; i < scene.effects.size(); ++i)
            if (scene.effects[i].allMask <= 1) entries.push_back(i);
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const scene::EffectSettings& effect = scene.effects[entries[k]];
            emulator::Host host(module);
            host.services().settings().currentFrame = scene.frames.first;
            scene::applyScene(host, scene, entries[k]);
            if (entries.size() > 1)
                std::cout << (k ? "\n" : "") << "Effect " << k + 1 << " of " << entries.size() << " ("
                          << (effect.allMask ? effect.path.text() + ", all " + std::to_string(effect.allMasks) + " masks"
                                             : effect.title)
                          << ")\n";
            printPanel(host, std::cout, options.all, effect.allMask != 0);
            if (const int status = brokenRules(host)) return status;
        }
        return 0;
    });
}

}  // namespace cli
