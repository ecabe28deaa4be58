#include "studio/json_reply.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

namespace studio {

std::string jsonText(const scene::Json& value) { return value.dump(-1, ' ', false, scene::Json::error_handler_t::replace); }

std::string quoted(const std::string& text) { return jsonText(scene::Json(text)); }

void sendJson(httplib::Response& res, const scene::Json& body) { res.set_content(jsonText(body), "application/json"); }

void sendError(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    sendJson(res, scene::Json{{"error", message}});
}

}  // namespace studio
