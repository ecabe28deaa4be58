#include "platform/unfinished_file.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace platform {

namespace {

// Per thread, so that threads writing side by side each keep their own; the
// initial-exec model keeps a handler's access free of any allocation.
__attribute__((tls_model("initial-exec"))) thread_local char unfinishedPath[PATH_MAX];
__attribute__((tls_model("initial-exec"))) thread_local volatile std::sig_atomic_t marked = 0;

}  // namespace

UnfinishedFile::UnfinishedFile(const std::string& temporaryPath) {
    if (temporaryPath.size() >= sizeof unfinishedPath) return;
    std::memcpy(unfinishedPath, temporaryPath.c_str(), temporaryPath.size() + 1);
    // The path is whole before a handler on this thread may read it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    marked = 1;
}

UnfinishedFile::~UnfinishedFile() { marked = 0; }

void removeUnfinishedFile() {
    if (marked) ::unlink(unfinishedPath);
}

}  // namespace platform
