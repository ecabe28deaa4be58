#include "studio/serve_command.h"

#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "platform/child_process.h"
#include "platform/command_errors.h"
#include "platform/input_error.h"
#include "frames/module_locator.h"
#include "platform/render_interrupt.h"
#include "studio/studio_server.h"

namespace studio {

namespace {

std::atomic<bool> inputClosed{false};  // outlives the thread that reads standard input

// Hands the address to the desktop's browser; the studio runs on without one.
std::unique_ptr<platform::ChildProcess> openBrowser(const std::string& address) {
    const std::optional<std::string> opener = platform::findProgram("xdg-open");
    try {
        if (opener) {
            platform::ChildOptions options;
            options.errors = platform::ChildOptions::Errors::Shared;
            options.outlivesCommand = true;
            return std::make_unique<platform::ChildProcess>(std::vector<std::string>{*opener, address}, options);
        }
    } catch (const platform::RenderFailure&) {
    }
    std::cerr << "knotwisp: cannot start a browser; open " << address << " yourself\n";
    return nullptr;
}

int serve(const studio::ServeOptions& options) {
    if (options.port < 0 || options.port > 65535)
        throw platform::InputError("--port " + std::to_string(options.port) + " is not a port; expected 0 to 65535");
    if (!options.scenePath.empty()) scene::readSceneText(options.scenePath);  // a missing file is named first

    ServerOptions server;
    server.sceneFile = options.scenePath;
    server.host = options.host;
    server.port = options.port;
    server.modulePath = frames::locateModule(options.plugin);
    server.memory = options.memory;

    ::signal(SIGPIPE, SIG_IGN);  // a page closed mid-answer is the connection's problem, not the server's
    StudioServer studio(server);
    std::cout << "Knotwisp studio: " << studio.address() << "  (Ctrl-C stops it)" << std::endl;
    const auto browser = options.open ? openBrowser(studio.address()) : nullptr;

    platform::InterruptWatch watch;
    std::atomic<bool> stopping{false};
    if (options.untilInputCloses) {
        std::thread([] {
            char buffer[256];
            while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
            }
            inputClosed = true;
        }).detach();
    }
    std::thread watcher([&] {
        while (!stopping && !inputClosed && !watch.interrupted())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        studio.stop();
    });
    studio.run();
    stopping = true;
    watcher.join();
    // A frame still rendering is left to end with the process: a page that
    // is closing has no use for it, and it may take seconds.
    const bool answered = studio.close(std::chrono::milliseconds(50));
    if (!answered) {
        std::cout.flush();
        ::_exit(0);
    }
    return 0;
}

}  // namespace

int runServe(const studio::ServeOptions& options) {
    return platform::reportingErrors([&] { return serve(options); });
}

int runStudio(int argc, char** argv) {
    CLI::App app{"knotwisp serve: the studio"};
    app.require_subcommand(1);
    studio::ServeOptions options;
    studio::addServeCommand(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : platform::exitBadInput;
    }
    return runServe(options);
}

}  // namespace studio
