#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fd_writes.h"
#include "platform/input_error.h"
#include "platform/owned_fd.h"
#include "platform/temporary_name.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// The file a chain of symbolic links at `path` ends in, which need not exist
// yet (a link to a file still to be made). Throws the errno it stops on.
std::string linkTarget(const std::string& path) {
    std::string at = path;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        if (hops == 40) throw ELOOP;  // as the system counts a loop of links
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), buffer, sizeof buffer);
        if (n < 0) throw errno;
        if (static_cast<std::size_t>(n) == sizeof buffer) throw ENAMETOOLONG;
        const fs::path next(std::string(buffer, static_cast<std::size_t>(n)));
        at = (next.is_absolute() ? next : fs::path(at).parent_path() / next).string();
    }
}

// A folder's entries reach the disk only when the folder itself is flushed.
void flushFolder(const std::string& file) {
    const std::string folder = fs::path(file).parent_path().string();
    const OwnedFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());  // the rename has happened: a folder that cannot be flushed loses nothing now
}

}  // namespace

void replaceFile(const std::string& path, const std::string& text, mode_t mode) {
    const auto fail = [&](int reason) {
        throw InputError(path + ": cannot write it: " + std::strerror(reason));
    };
    std::string target;
    try {
        target = linkTarget(path);
    } catch (int reason) {
        fail(reason);
    }
    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode)) fail(S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);

    const std::string temp = temporaryPath(target);
    ::unlink(temp.c_str());  // only a writer of this process's id could have left it
    OwnedFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : mode));
    if (!fd) fail(errno);
    int reason = 0;
    if (replacing) {
        if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) reason = errno;
        // Only a privileged process may give the file away; anyone keeps their own group.
        if (::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) (void)::fchown(fd.get(), static_cast<uid_t>(-1), existing.st_gid);
    }
    if (!reason && !writeAll(fd.get(), text.data(), text.size())) reason = errno;
    if (!reason && ::fsync(fd.get()) != 0) reason = errno;
    if (const int closed = fd.close(); !reason) reason = closed;
    if (!reason && ::rename(temp.c_str(), target.c_str()) != 0) reason = errno;
    if (reason) {
        ::unlink(temp.c_str());
        fail(reason);
    }
    flushFolder(target);
}

std::string readWholeFile(const std::string& path, const std::string& what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(path + ": cannot read " + what + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw InputError(path + ": cannot read " + what + ": " + std::strerror(errno));
    return text.str();
}

}  // namespace platform
