#include "studio/serve_command.h"

// Started by `knotwisp serve`, with its arguments.
int main(int argc, char** argv) { return studio::runStudio(argc, argv); }
