// Files replaced whole (a scene, a farm's manifest and job script): written
// under a temporary name beside the file, flushed to disk, and renamed over
// it, so that a reader or a crash sees the old file or the new one, never
// half of one.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// Replaces the file at `path` with `text`. A file that exists keeps its
// permissions (and owner, where this process may keep it); a new one is made
// with `mode`, less the umask. Through a symbolic link it replaces the file
// the link leads to, and the link stays. Throws InputError naming `path` and
// the reason.
void replaceFile(const std::string& path, const std::string& text, mode_t mode = 0644);

// The whole file; throws InputError naming it (`what` says what it should be).
std::string readWholeFile(const std::string& path, const std::string& what);

}  // namespace platform
