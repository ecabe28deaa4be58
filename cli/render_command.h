// `knotwisp render`: renders a scene, or the built-in demo, to numbered frames.
#pragma once

#include "frames/render_options.h"

namespace CLI {
class App;
}

namespace cli {

using RenderOptions = frames::RenderOptions;

// Adds the subcommand, filling `options` when it is parsed.
CLI::App* addRenderCommand(CLI::App& app, RenderOptions& options);

// Runs the render; returns the exit status (0 done, 1 render failure, 2 bad
// input, 128 + the signal when interrupted).
int runRender(const RenderOptions& options);

}  // namespace cli
