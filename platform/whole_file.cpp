#include "platform/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/fd_writes.h"
#include "platform/input_error.h"
#include "platform/temporary_name.h"

namespace platform {

void replaceFile(const std::string& path, const std::string& text, mode_t mode) {
    const std::string temp = temporaryPath(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) throw InputError(path + ": cannot write it: " + std::strerror(errno));
    const int writeError = writeAll(fd, text.data(), text.size()) ? 0 : errno;
    if (::close(fd) != 0 || writeError != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(writeError ? writeError : errno);
        ::unlink(temp.c_str());
        throw InputError(path + ": cannot write it: " + reason);
    }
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
