/*
 * Finds the page's built-in files by their exact path and derives a Content-Type from the ending
 * of the name.
 */
#include "studio/web_files.h"

namespace studio {

namespace {

bool endsWith(const std::string& s, const std::string& end) {
    // The length is tested first, since the subtraction would wrap around for a string shorter
    // than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

const WebFile* findWebFile(const std::string& path) {
    const std::string wanted = path == "/" ? "/index.html" : path;
    for (std::size_t i = 0; i < webFileCount; ++i)
        if (wanted == webFiles[i].path) return &webFiles[i];
    return nullptr;
}

// Endings are compared with case, so "A.PNG" gets the general binary type.
std::string webFileType(const std::string& path) {
    if (endsWith(path, ".html")) return "text/html; charset=utf-8";
    if (endsWith(path, ".css")) return "text/css; charset=utf-8";
    if (endsWith(path, ".js")) return "text/javascript; charset=utf-8";
    if (endsWith(path, ".svg")) return "image/svg+xml";
    if (endsWith(path, ".png")) return "image/png";
    return "application/octet-stream";
}

}  // namespace studio
