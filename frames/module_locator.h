// Where the command finds the effect module: given on the command line, or
// built beside the command itself.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace frames {

std::string locateModule(const std::string& given);

// The --plugin option every command that loads the module takes.
void addPluginOption(CLI::App& command, std::string& plugin);

// This command's own executable, absolute; empty when the system will not say.
std::string commandExecutable();

// The executable of worker processes: knotwisp-worker beside this command, or
// else this command itself (in its worker mode). Throws RenderFailure when the
// system will not say where this command is.
std::string workerExecutable();

}  // namespace frames
