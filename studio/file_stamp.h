// What tells the studio cheaply that a scene file changed on disk: its size
// and modification time, taken before the file is read so that a change while
// it is read shows as a change.
#pragma once

#include <cstdint>
#include <string>

namespace studio {

struct FileStamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;  // the file clock's ticks

    bool operator==(const FileStamp& other) const {
        return exists == other.exists && size == other.size && modified == other.modified;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of `path` now; one that does not exist (or cannot be read) has exists false.
FileStamp fileStamp(const std::string& path);

}  // namespace studio
