// What a finished render wrote, served to the page's link: the clip, a frame
// file, or a page listing the frames. Only regular files are served, never
// through a symbolic link, so a file swapped for a link after the render
// shows nothing else.
#pragma once

#include <string>

#include "studio/studio_render.h"

namespace httplib {
struct Response;
}

namespace studio {

// Sends the file at `path`, streamed, as a download when `download`. Throws
// RequestError 404 when it is not there as a regular file.
void sendRenderedFile(httplib::Response& res, const std::string& path, bool download);

// A page linking those of the render's frames that are in its folder.
std::string frameListing(const StudioRender::Output& output);

}  // namespace studio
