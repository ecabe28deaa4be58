// The one owner of a file descriptor: closed once, when its owner goes, on
// every path out, so that no error path has to remember it.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd() { reset(); }
    OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes the one held (if any) and holds `fd` instead.
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Hands the descriptor over; the owner holds none.
    int release() { return std::exchange(fd_, -1); }
    // Closes it now, for the caller that must know whether the close failed
    // (a file's last write errors can surface only here). 0, or errno.
    int close() {
        const int fd = release();
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_ = -1;
};

// The two ends of a new pipe, both close-on-exec; false (errno says why) when
// the system refuses.
struct Pipe {
    OwnedFd read, write;
};
bool openPipe(Pipe& pipe);

}  // namespace platform
