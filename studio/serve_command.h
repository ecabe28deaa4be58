// `knotwisp serve`: the studio, the effect live in a browser.
#pragma once

#include "studio/serve_options.h"

namespace studio {

// Serves until SIGINT or SIGTERM; returns the exit status (0, or 2 for bad input).
int runServe(const studio::ServeOptions& options);

// The studio's executable: parses `knotwisp serve ...` as the command did
// before it handed over, and serves.
int runStudio(int argc, char** argv);

}  // namespace studio
