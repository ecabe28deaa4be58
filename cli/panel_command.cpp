#include "cli/panel_command.h"

#include <iostream>

#include "cli/command_errors.h"
#include "cli/module_locator.h"
#include "cli/panel_view.h"
#include "cli/scene.h"
#include "cli/scene_warnings.h"
#include "emulator/layers/layer.h"

namespace cli {

CLI::App* addPanelCommand(CLI::App& app, PanelOptions& options) {
    CLI::App* panel = app.add_subcommand("panel", "Print the effect panel as a user sees it for a scene "
                                                  "(default: freshly applied to a shape layer)");
    panel->add_option("scene", options.scene, "Scene file (JSON)");
    panel->add_flag("--all", options.all, "Also list hidden parameters, with each parameter's definition");
    panel->add_option("--plugin", options.plugin, "The effect module (default: the one built beside this command)");
    return panel;
}

int runPanel(const PanelOptions& options) {
    return reportingErrors([&] {
        emulator::Host host(locateModule(options.plugin));
        if (options.scene.empty()) {
            auto layer = std::make_shared<emulator::Layer>();
            layer->width = 1920, layer->height = 1080;
            host.services().setLayer(layer);
            host.apply();
        } else {
            const Scene scene = loadScene(options.scene);
            printWarnings(scene, std::cerr);
            host.services().setCurrentFrame(scene.frames.first);
            applyScene(host, scene);
        }
        printPanel(host, std::cout, options.all);
        for (const std::string& v : host.services().violations()) {
            std::cerr << "knotwisp: the effect broke a host rule: " << v << "\n";
            return 1;
        }
        return 0;
    });
}

}  // namespace cli
