#include "platform/temporary_name.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

namespace platform {
namespace {

const std::string marker = ".tmp-";

// Dots become underscores, so the marker is the last dot-led run of a name.
std::string hostPart() {
    static const std::string host = [] {
        char name[HOST_NAME_MAX + 1] = "";
        if (::gethostname(name, sizeof name) != 0) return std::string("host");
        name[HOST_NAME_MAX] = '\0';
        std::string text(name);
        std::replace(text.begin(), text.end(), '.', '_');
        std::replace(text.begin(), text.end(), '/', '_');
        return text.empty() ? std::string("host") : text;
    }();
    return host;
}

}  // namespace

std::string temporaryPath(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string name = "." + file.filename().string() + marker + hostPart() + "-" + std::to_string(::getpid());
    return (file.parent_path() / name).string();
}

std::string temporaryTarget(const std::string& fileName) {
    const std::size_t at = fileName.rfind(marker);
    if (fileName.size() < 2 || fileName[0] != '.' || at == std::string::npos || at < 2) return "";
    if (fileName.find('.', at + marker.size()) != std::string::npos) return "";
    return fileName.substr(1, at - 1);
}

}  // namespace platform
