#include "frames/module_locator.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <climits>
#include <filesystem>

#include "platform/input_error.h"

namespace frames {

void addPluginOption(CLI::App& command, std::string& plugin) {
    command.add_option("--plugin", plugin, "The effect module (default: the one built beside this command)");
}

std::string commandExecutable() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = '\0';
    return self;
}

std::string workerExecutable() {
    const std::string self = commandExecutable();
    if (self.empty()) throw platform::RenderFailure("cannot find this command's own executable to start workers");
    // The worker built beside the command starts in half the time, without
    // the studio's libraries; the command's own worker mode does the same work.
    const std::filesystem::path worker = std::filesystem::path(self).parent_path() / KNOTWISP_WORKER_NAME;
    if (::access(worker.c_str(), X_OK) == 0) return worker.string();
    return self;
}

std::string locateModule(const std::string& given) {
    if (!given.empty()) return given;
    const std::string self = commandExecutable();
    if (self.empty()) return KNOTWISP_MODULE_NAME;
    return (std::filesystem::path(self).parent_path() / KNOTWISP_MODULE_NAME).string();
}

}  // namespace frames
