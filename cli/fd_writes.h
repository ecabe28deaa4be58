// Whole writes to a file descriptor: write(2) may take part of a buffer or be
// interrupted by a signal, and every caller wants all of it or an error.
#pragma once

#include <cstddef>

namespace cli {

// Writes all `size` bytes, retrying after EINTR. False on failure, with errno
// saying why (EIO where the system wrote nothing and said nothing).
bool writeAll(int fd, const void* data, std::size_t size);

}  // namespace cli
