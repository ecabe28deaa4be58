#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

struct PanelOptions {
    std::string scene;   // empty: the effect freshly applied to a shape layer
    std::string plugin;
    bool all = false;
};

CLI::App* addPanelCommand(CLI::App& app, PanelOptions& options);
// Prints the panel for the scene's layer and values at its first frame; the exit status.
int runPanel(const PanelOptions& options);

}  // namespace cli
