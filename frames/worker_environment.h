// The environment a worker process starts with: the command's own, and for a
// worker that renders alone, its allocator asked to back large blocks with huge
// pages, so that a frame's worlds and surfaces fault in 2 MB at a time instead
// of 4 KB. Workers side by side do without: measured on the demo, sixteen of
// them took 12 % longer with huge pages, while one took 15 % less.
#pragma once

#include <string>
#include <vector>

namespace frames {

// `environment` as NAME=VALUE entries (as `environ` holds them), for one of
// `workers`; with glibc.malloc.hugetlb=1 added to GLIBC_TUNABLES for a single
// worker. Tunables already set are kept, and a hugetlb setting of the user's
// own wins.
std::vector<std::string> workerEnvironment(const char* const* environment, int workers);

}  // namespace frames
