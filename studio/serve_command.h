// `knotwisp serve`: the studio, the effect live in a browser.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace studio {

struct ServeOptions {
    std::string scenePath;  // empty: the built-in demo
    int port = 8731;
    std::string host = "127.0.0.1";
    bool open = false;
    std::string plugin;
    bool untilInputCloses = false;  // for tests: stop when standard input reaches its end
};

CLI::App* addServeCommand(CLI::App& app, ServeOptions& options);

// Serves until SIGINT or SIGTERM; returns the exit status (0, or 2 for bad input).
int runServe(const ServeOptions& options);

}  // namespace studio
