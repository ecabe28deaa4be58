#include "platform/fd_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace platform {

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

bool copyThroughBuffer(int from, int to, std::size_t size) {
    std::vector<char> buffer(std::min<std::size_t>(size, 1 << 20));
    while (size > 0) {
        const ssize_t n = ::read(from, buffer.data(), std::min(size, buffer.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        if (!writeAll(to, buffer.data(), static_cast<std::size_t>(n))) return false;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool copyFileToPipe(int from, int to, std::size_t size) {
#ifdef SPLICE_F_MOVE
    while (size > 0) {
        const ssize_t n = ::splice(from, nullptr, to, nullptr, size, SPLICE_F_MOVE);
        if (n < 0 && errno == EINTR) continue;
        // A file system or pipe that cannot splice says so before moving a byte.
        if (n < 0 && (errno == EINVAL || errno == ENOSYS)) return copyThroughBuffer(from, to, size);
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        size -= static_cast<std::size_t>(n);
    }
    return true;
#else
    return copyThroughBuffer(from, to, size);
#endif
}

}  // namespace platform
