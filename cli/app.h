#pragma once

namespace cli {

// The knotwisp command line; returns the process exit status.
int run(int argc, char** argv);

}  // namespace cli
