// `knotwisp serve` runs the studio, an executable of its own beside this
// command: only it links the HTTP server and the libraries that pulls in, so
// that every other command starts without loading them.
#pragma once

namespace cli {

// Replaces this process with knotwisp-studio beside this command, given the
// same arguments. Returns only when it cannot, with the exit status, having
// said why on standard error.
int startStudio(char** argv);

}  // namespace cli
