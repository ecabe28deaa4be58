#include "platform/owned_fd.h"

#include <fcntl.h>

namespace platform {

bool openPipe(Pipe& pipe) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    pipe.read.reset(ends[0]);
    pipe.write.reset(ends[1]);
    return true;
}

}  // namespace platform
