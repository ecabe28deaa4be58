#include "studio/scene_saver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fd_writes.h"
#include "platform/input_error.h"
#include "scene/scene.h"
#include "platform/temporary_name.h"
#include "studio/json_reply.h"
#include "studio/request_error.h"

namespace studio {

namespace {

std::string canonical(const std::string& path) {
    std::error_code ec;
    const auto c = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    return ec ? std::filesystem::absolute(path).lexically_normal().string() : c.string();
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Writes `text` to a hidden temporary file beside `path`, flushes it to disk
// and renames it into place, keeping the permissions of the file it replaces.
// Throws RequestError(500) naming the file and the reason.
void writeAtomically(const std::string& path, const std::string& text) {
    const std::string temp = platform::temporaryPath(path);
    auto fail = [&](const std::string& what) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        throw RequestError(500, "cannot save " + path + ": " + what + ": " + reason);
    };
    mode_t mode = 0644;
    struct stat existing{};
    if (::stat(path.c_str(), &existing) == 0) mode = existing.st_mode & 07777;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) fail("cannot create a file beside it");
    if (!platform::writeAll(fd, text.data(), text.size())) {
        const int reason = errno;
        ::close(fd);
        errno = reason;
        fail("writing");
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        ::close(fd);
        fail("writing");
    }
    if (::close(fd) != 0) fail("writing");
    if (::rename(temp.c_str(), path.c_str()) != 0) fail("replacing it");
}

}  // namespace

SceneSaver::SceneSaver(const std::string& sceneFile) : sceneFile_(sceneFile) {
    if (!sceneFile.empty()) writable_.insert(canonical(sceneFile));
}

std::string SceneSaver::sceneFile() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sceneFile_;
}

void SceneSaver::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
}

std::string SceneSaver::save(const SaveRequest& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) throw RequestError(503, "the studio is closing; nothing more is saved");
    std::string path;
    if (!r.saveAs) {
        if (r.sessionFile.empty())
            throw RequestError(400, "the built-in demo has no file yet; give it a name to save it in " +
                                        r.folder.string());
        path = r.sessionFile;
        if (!writable_.count(canonical(path)))
            throw RequestError(403, path + " is not the scene this studio was started with; it writes only that");
        std::string onDisk;
        try {
            onDisk = scene::readSceneText(path);
        } catch (const platform::InputError&) {
            // A file removed since it was loaded is simply written again.
        }
        if (!onDisk.empty() && onDisk != r.loadedText && !r.replace)
            throw RequestError(409, path + " changed on disk since this page loaded it; save again to replace it");
    } else {
        std::string name = r.name;
        if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
            throw RequestError(400, quoted(r.name) + " holds a control character (a line break, a tab or the like); "
                                                     "give a name of printable characters");
        if (!endsWith(name, ".json")) name += ".json";
        if (!scene::plainFileName(name) || name == ".json")
            throw RequestError(400, quoted(r.name) + " is not a plain file name (no \"/\", no \"..\", not starting with \".\")");
        path = (r.folder / name).string();
        std::error_code ec;
        const bool exists = std::filesystem::exists(path, ec);
        if (exists && !writable_.count(canonical(path)) && !r.replace)
            throw RequestError(409, path + " already exists; save again to replace it");
    }
    writeAtomically(path, r.text);
    writable_.insert(canonical(path));
    sceneFile_ = path;
    return path;
}

}  // namespace studio
