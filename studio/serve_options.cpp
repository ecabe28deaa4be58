#include "studio/serve_options.h"

#include <CLI/CLI.hpp>

#include "frames/module_locator.h"

namespace studio {

CLI::App* addServeCommand(CLI::App& app, ServeOptions& o) {
    CLI::App* cmd = app.add_subcommand(
        "serve", "Work on a scene (or the built-in demo) in a browser: the effect's panel, a viewer and a timeline");
    cmd->add_option("scene", o.scenePath, "The scene file (JSON); without one, the built-in demo");
    cmd->add_option("--port", o.port, "The port to listen on; 0 picks a free one")->capture_default_str();
    cmd->add_option("--host", o.host,
                    "The address to listen on (default: this machine only); the studio answers only requests "
                    "addressed to it")
        ->capture_default_str();
    cmd->add_flag("--open", o.open, "Open the studio in the desktop's browser");
    cmd->add_option("--memory", o.memory,
                    "The memory the studio's frames and Render may use, e.g. 8G (default: the machine's)");
    frames::addPluginOption(*cmd, o.plugin);
    cmd->add_flag("--until-input-closes", o.untilInputCloses, "")->group("");
    return cmd;
}

}  // namespace studio
