// `knotwisp farm`: renders a scene's sequence on a cluster scheduler as a job
// array of shards (`farm slurm`), and reports which frames are in the output
// folder (`farm status`).
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

struct FarmOptions {
    std::string scenePath;
    std::string outDir;
    std::string frames;      // "A" or "A-B"; empty: the scene's
    long shards = 0;         // 0: one per so many frames
    int cpus = 0;            // per task; 0: from the shards' size
    int depth = 0;           // 0: the scene's
    std::string format;      // "png", "exr"; empty: by depth
    std::string partition;
    std::string time;
    std::string plugin;
    bool dryRun = false;
    bool missing = false;
    std::string statusDir;
};

struct FarmCommands {
    CLI::App* slurm = nullptr;
    CLI::App* status = nullptr;
};

// Adds `farm` with its subcommands, filling `options` when they are parsed.
FarmCommands addFarmCommand(CLI::App& app, FarmOptions& options);

// Runs whichever subcommand was parsed; returns the exit status (0 done, 1 a
// failure, or for `status` frames still missing, 2 bad input).
int runFarm(const FarmCommands& commands, const FarmOptions& options);

}  // namespace cli
