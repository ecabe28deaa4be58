// The environment a worker process starts with: the command's own, with its
// allocator asked to back large blocks with huge pages, so that a frame's
// worlds and surfaces fault in 2 MB at a time instead of 4 KB.
#pragma once

#include <string>
#include <vector>

namespace cli {

// `environment` as NAME=VALUE entries (as `environ` holds them), with
// glibc.malloc.hugetlb=1 added to GLIBC_TUNABLES. Tunables already set are
// kept, and a hugetlb setting of the user's own wins.
std::vector<std::string> workerEnvironment(const char* const* environment);

}  // namespace cli
