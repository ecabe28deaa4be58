// Whole writes to a file descriptor: write(2) may take part of a buffer or be
// interrupted by a signal, and every caller wants all of it or an error. A
// file's bytes into a pipe the same way.
#pragma once

#include <unistd.h>

#include <cstddef>

namespace platform {

// Writes all `size` bytes, retrying after EINTR. False on failure, with errno
// saying why (EIO where the system wrote nothing and said nothing).
bool writeAll(int fd, const void* data, std::size_t size);

// Copies `size` bytes from the open file `from` (at its current offset) into
// the pipe `to`. The pipe is handed the file's cached pages rather than a copy
// of them where the system allows (splice), else the bytes go through a buffer.
// False on failure, with errno saying why: EPIPE once the reader is gone, EIO
// where the file ends early.
bool copyFileToPipe(int from, int to, std::size_t size);

}  // namespace platform
