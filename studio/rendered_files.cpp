#include "studio/rendered_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <filesystem>
#include <memory>

#include "platform/owned_fd.h"
#include "studio/request_error.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

const char* contentType(const std::string& extension) {
    static const std::pair<const char*, const char*> types[] = {
        {".png", "image/png"},   {".exr", "image/x-exr"}, {".mov", "video/quicktime"},
        {".webm", "video/webm"}, {".mp4", "video/mp4"},   {".gif", "image/gif"}};
    for (const auto& [ext, type] : types)
        if (extension == ext) return type;
    return "application/octet-stream";
}

std::string percentEncoded(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string htmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

bool regularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
}

}  // namespace

void sendRenderedFile(httplib::Response& res, const std::string& path, bool download) {
    auto fd = std::make_shared<platform::OwnedFd>(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat status {};
    if (!*fd || ::fstat(fd->get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw RequestError(404, path + " is not there any more as a file the render wrote");
    const fs::path file(path);
    if (download)
        res.set_header("Content-Disposition",
                       "attachment; filename*=UTF-8''" + percentEncoded(file.filename().string()));
    res.set_content_provider(static_cast<std::size_t>(status.st_size), contentType(file.extension().string()),
                             [fd](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 char buffer[1 << 16];
                                 const std::size_t want = std::min(length, sizeof buffer);
                                 const ssize_t n = ::pread(fd->get(), buffer, want, static_cast<off_t>(offset));
                                 return n > 0 && sink.write(buffer, static_cast<std::size_t>(n));
                             });
}

std::string frameListing(const StudioRender::Output& output) {
    std::string items;
    std::size_t shown = 0;
    for (const std::string& name : output.frames) {
        if (!regularFile(fs::path(output.folder) / name)) continue;
        items += "<li><a href=\"/api/render/output/" + percentEncoded(name) + "\">" + htmlText(name) + "</a></li>\n";
        ++shown;
    }
    return "<!doctype html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>" + htmlText(output.folder) +
           "</title><link rel=\"stylesheet\" href=\"/studio.css\"></head>\n<body class=\"listing\">\n<h1>" +
           htmlText(output.folder) + "/</h1>\n<p>" + std::to_string(shown) + " of " +
           std::to_string(output.frames.size()) + " frames</p>\n<ul>\n" + items + "</ul>\n</body>\n</html>\n";
}

}  // namespace studio
