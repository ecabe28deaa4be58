// A first word that names no command: a near miss gets the command meant, a
// scene file gets the command it needs before it.
#pragma once

#include <optional>
#include <ostream>

namespace CLI {
class App;
}

namespace cli {

// Prints the message and returns exit status 2 when argv[1] is neither an
// option nor one of `app`'s listed commands; nothing otherwise.
std::optional<int> reportUnknownCommand(CLI::App& app, int argc, char** argv, std::ostream& err);

}  // namespace cli
