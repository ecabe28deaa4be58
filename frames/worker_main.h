// The hidden worker mode of the command: one process of a render.
// Reads a render job and then frame numbers, one a line, on standard input;
// says on standard output when the job is loaded and answers each frame with
// a report (cli/worker_protocol.h), stopping after a failure.
#pragma once

namespace frames {

// The name of the worker mode on the command line.
constexpr const char* workerCommandName = "render-worker";

// Returns the exit status.
int runWorker();

}  // namespace frames
