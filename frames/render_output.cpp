#include "frames/render_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/input_error.h"
#include "platform/owned_fd.h"
#include "platform/temporary_name.h"

namespace frames {

namespace fs = std::filesystem;

void prepareOutputFolder(const std::string& dir) {
    const std::string place = "output folder " + dir;
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
        throw platform::InputError(place + ": exists and is not a folder");
    fs::create_directories(dir, ec);
    if (ec) throw platform::InputError(place + ": cannot create it: " + ec.message());

    const std::string probe = platform::temporaryPath((fs::path(dir) / "knotwisp-probe").string());
    const platform::OwnedFd fd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd) throw platform::InputError(place + ": cannot write in it: " + std::strerror(errno));
    ::unlink(probe.c_str());
}

void removeTemporaryFrames(const std::string& dir, const std::vector<std::string>& finalNames) {
    std::set<std::string> names;
    for (const std::string& name : finalNames) names.insert(platform::temporaryStem(name, dir));
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string target = platform::temporaryTarget(it->path().filename().string());
        if (!target.empty() && names.count(target)) fs::remove(it->path(), ec);
    }
}

std::size_t sweepAbandonedTemporaries(const std::string& dir) {
    std::size_t swept = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = platform::parseTemporaryName(it->path().filename().string());
        struct stat info {};
        if (!name || ::lstat(it->path().c_str(), &info) != 0 || !platform::writerHasEnded(*name, info.st_mtime)) continue;
        std::error_code gone;
        if (fs::remove_all(it->path(), gone) > 0) ++swept;
    }
    return swept;
}

}  // namespace frames
