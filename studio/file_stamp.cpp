#include "studio/file_stamp.h"

#include <filesystem>
#include <system_error>

namespace studio {

FileStamp fileStamp(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    FileStamp stamp;
    const fs::file_time_type modified = fs::last_write_time(path, error);
    if (error) return stamp;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return stamp;
    stamp.exists = true;
    stamp.size = size;
    stamp.modified = static_cast<std::int64_t>(modified.time_since_epoch().count());
    return stamp;
}

}  // namespace studio
