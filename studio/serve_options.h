// The options of `knotwisp serve`. The command parses them, so that its help
// and its errors name them; the studio's own executable parses them again.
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
    std::string memory;  // what frames and Render may use; empty: the machine's
    bool untilInputCloses = false;  // for tests: stop when standard input reaches its end
};

CLI::App* addServeCommand(CLI::App& app, ServeOptions& options);

}  // namespace studio
