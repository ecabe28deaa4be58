// `knotwisp timing`: when each path of a scene starts and finishes revealing,
// and the frame at which the whole diagram is complete.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

struct TimingOptions {
    std::string scene;
    std::string plugin;
};

CLI::App* addTimingCommand(CLI::App& app, TimingOptions& options);
// Prints the report for the scene; the exit status.
int runTiming(const TimingOptions& options);

}  // namespace cli
