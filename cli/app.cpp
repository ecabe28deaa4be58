#include "cli/app.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "platform/command_errors.h"
#include "cli/command_suggestions.h"
#include "cli/encode_command.h"
#include "cli/farm/farm_command.h"
#include "cli/info_command.h"
#include "frames/module_locator.h"
#include "cli/new_command.h"
#include "cli/panel_command.h"
#include "cli/render_command.h"
#include "studio/serve_options.h"
#include "cli/studio_launch.h"
#include "cli/timing_command.h"
#include "frames/worker_main.h"
#include "emulator/host.h"

namespace cli {

namespace {

std::unique_ptr<emulator::Host> loadHost(const std::string& plugin) {
    return std::make_unique<emulator::Host>(frames::locateModule(plugin));
}

}  // namespace

int run(int argc, char** argv) {
    CLI::App app{"knotwisp: draws the vertices, Bezier handles and paths of text and masks, "
                 "through the Knotwisp effect module"};
    app.set_version_flag("--version", std::string("knotwisp ") + KNOTWISP_VERSION);
    app.require_subcommand(1);

    std::string plugin;
    CLI::App* info = app.add_subcommand("info", "Print the effect's plug-in record, version, flags and about text");
    frames::addPluginOption(*info, plugin);

    PanelOptions panelOptions;
    CLI::App* panel = addPanelCommand(app, panelOptions);

    RenderOptions renderOptions;
    CLI::App* render = addRenderCommand(app, renderOptions);
    EncodeOptions encodeOptions;
    CLI::App* encode = addEncodeCommand(app, encodeOptions);
    FarmOptions farmOptions;
    const FarmCommands farm = addFarmCommand(app, farmOptions);
    NewOptions newOptions;
    CLI::App* starter = addNewCommand(app, newOptions);
    TimingOptions timingOptions;
    CLI::App* timing = addTimingCommand(app, timingOptions);
    studio::ServeOptions serveOptions;  // checked here, used by the studio's own executable
    CLI::App* serve = studio::addServeCommand(app, serveOptions);
    // One process of a parallel render; started by `render` itself, not listed.
    CLI::App* worker = app.add_subcommand(frames::workerCommandName, "")->group("");

    if (const auto status = reportUnknownCommand(app, argc, argv, std::cerr)) return *status;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : 2;
    }

    if (*render) return runRender(renderOptions);
    if (*panel) return runPanel(panelOptions);
    if (*encode) return runEncode(encodeOptions);
    if (*farm.slurm || *farm.status) return runFarm(farm, farmOptions);
    if (*timing) return runTiming(timingOptions);
    if (*starter) return runNew(newOptions);
    if (*serve) return startStudio(argv);
    if (*worker) return frames::runWorker();

    if (*info) return platform::reportingErrors([&] { return printInfo(*loadHost(plugin), std::cout); });
    return 0;
}

}  // namespace cli
