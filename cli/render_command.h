// `knotwisp render`: renders a scene, or the built-in demo, to numbered frames.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

struct RenderOptions {
    std::string scenePath;           // empty: the built-in demo
    std::string outDir = "knotwisp-out";
    std::string frames;              // "A" or "A-B"; empty: the scene's
    std::string shard;               // "I/N" or "slurm/N"; empty: every frame
    int depth = 0;                   // 0: the scene's
    std::string format;              // "png", "exr"; empty: by depth
    std::string exrEncoding = "linear";  // or "srgb"
    bool clean = false;              // remove stale frames of an earlier render first
    bool transparent = false;        // leave the scene's background out of the output
    int jobs = 0;                    // 0: the machine's cores
    int threads = 0;                 // iteration threads per worker; 0: the cores divided by the workers
    std::string memory;              // e.g. "8G"; empty: the machine's
    std::string plugin;
    bool quiet = false;
    bool progress = false;           // progress even when standard error is not a terminal
};

// Adds the subcommand, filling `options` when it is parsed.
CLI::App* addRenderCommand(CLI::App& app, RenderOptions& options);

// Runs the render; returns the exit status (0 done, 1 render failure, 2 bad
// input, 128 + the signal when interrupted).
int runRender(const RenderOptions& options);

}  // namespace cli
