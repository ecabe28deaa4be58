// Replies as JSON, written so that they never fail: text that is not UTF-8
// (a file name, a byte of a request quoted in a message) goes out with
// replacement characters instead of throwing on the way out.
#pragma once

#include <string>

#include "scene/scene_json.h"

namespace httplib {
struct Response;
}

namespace studio {

std::string jsonText(const scene::Json& value);

// `text` as a JSON string, quoted, with control characters escaped.
std::string quoted(const std::string& text);

void sendJson(httplib::Response& res, const scene::Json& body);
void sendError(httplib::Response& res, int status, const std::string& message);

}  // namespace studio
