// The page's files, built into the command.
#pragma once

#include <cstddef>
#include <string>

namespace studio {

struct WebFile {
    const char* path;  // "/index.html"
    const unsigned char* data;
    std::size_t size;
};

extern const WebFile webFiles[];
extern const std::size_t webFileCount;

// The file served at `path` ("/" is the page itself), or null.
const WebFile* findWebFile(const std::string& path);

// The Content-Type for a file of the page.
std::string webFileType(const std::string& path);

}  // namespace studio
