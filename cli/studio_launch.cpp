#include "cli/studio_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/command_errors.h"
#include "frames/module_locator.h"

namespace cli {

int startStudio(char** argv) {
    const std::string self = frames::commandExecutable();
    const std::filesystem::path studio = std::filesystem::path(self.empty() ? "." : self).parent_path() / KNOTWISP_STUDIO_NAME;
    // Same arguments, same process: the studio's output, signals and exit
    // status are the command's.
    ::execv(studio.c_str(), argv);
    if (errno == ENOENT)
        std::cerr << "knotwisp: the studio is not installed: " << studio.string()
                  << " is missing (it is built with the command, as its knotwisp-studio target)\n";
    else
        std::cerr << "knotwisp: cannot start the studio " << studio.string() << ": " << std::strerror(errno) << "\n";
    return platform::exitFailed;
}

}  // namespace cli
