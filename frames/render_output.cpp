#include "frames/render_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/input_error.h"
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
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw platform::InputError(place + ": cannot write in it: " + std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
}

void removeTemporaryFrames(const std::string& dir, const std::vector<std::string>& finalNames) {
    const std::set<std::string> names(finalNames.begin(), finalNames.end());
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string target = platform::temporaryTarget(it->path().filename().string());
        if (!target.empty() && names.count(target)) fs::remove(it->path(), ec);
    }
}

}  // namespace frames
