/*
 * Checks the output folder before a render and sweeps unfinished files from it after one that
 * stopped early. The first step reports trouble as InputError; the sweep ignores file system
 * errors, as it runs while another failure is being handled.
 */
#include "cli/render_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "cli/input_error.h"
#include "cli/temporary_name.h"

namespace cli {

namespace fs = std::filesystem;

void prepareOutputFolder(const std::string& dir) {
    const std::string place = "output folder " + dir;
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
        throw InputError(place + ": exists and is not a folder");
    fs::create_directories(dir, ec);
    if (ec) throw InputError(place + ": cannot create it: " + ec.message());

    // Creating a real file also reveals a read-only mount, which the checks above miss; O_EXCL
    // refuses to open an existing file.
    const std::string probe = temporaryPath((fs::path(dir) / "knotwisp-probe").string());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw InputError(place + ": cannot write in it: " + std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
}

void removeTemporaryFrames(const std::string& dir, const std::vector<std::string>& finalNames) {
    const std::set<std::string> names(finalNames.begin(), finalNames.end());
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string target = temporaryTarget(it->path().filename().string());
        // Matching against this render's own names spares temporary files of other frames in the
        // same folder.
        if (!target.empty() && names.count(target)) fs::remove(it->path(), ec);
    }
}

}  // namespace cli
