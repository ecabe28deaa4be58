// The hidden worker mode of the command: one process of a parallel render.
// Reads a render job and then frame numbers, one a line, on standard input;
// answers each on standard output with one line of JSON: {"done": F}, or
// {"failed": MESSAGE, "status": 1 or 2}, after which it stops.
#pragma once

namespace cli {

// The name of the worker mode on the command line.
constexpr const char* workerCommandName = "render-worker";

// Returns the exit status.
int runWorker();

}  // namespace cli
