#include "studio/render_settings.h"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/input_error.h"
#include "studio/json_reply.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

using scene::Json;

bool inside(const fs::path& path, const fs::path& dir) {
    return std::mismatch(dir.begin(), dir.end(), path.begin(), path.end()).first == dir.end();
}

std::string nameOf(const Json& value) {
    if (value.is_string()) return "text";
    if (value.is_boolean()) return "true or false";
    if (value.is_number()) return "a number";
    if (value.is_null()) return "null";
    return value.is_array() ? "a list" : "an object";
}

void fail(const std::string& field, const std::string& problem) {
    throw platform::InputError("\"" + field + "\": " + problem);
}

}  // namespace

frames::RenderFieldNames renderFieldNames() { return {"\"frames\"", "\"format\"", "\"depth\"", "\"transparent\""}; }

fs::path confinedFolder(const std::string& folder, const fs::path& sceneDir) {
    const std::string field = "folder";
    const std::string where = "; give a folder inside the scene's folder " + sceneDir.string() + ", e.g. knotwisp-out";
    if (folder.empty()) fail(field, "no folder is given" + where);
    if (std::any_of(folder.begin(), folder.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        fail(field, quoted(folder) + " holds a control character" + where);
    const fs::path asked(folder);
    if (asked.is_absolute()) fail(field, quoted(folder) + " is an absolute path" + where);
    for (const fs::path& part : asked)
        if (part == "..") fail(field, quoted(folder) + " climbs out with \"..\"" + where);

    // Each symbolic link on the way is followed, so that a link to elsewhere,
    // or to nothing yet (which making the folder would create), is refused.
    std::error_code error;
    const fs::path base = fs::canonical(sceneDir, error);
    if (error) fail(field, "the scene's folder " + sceneDir.string() + " cannot be read: " + error.message());
    fs::path at = base;
    for (const fs::path& part : asked) {
        if (part.empty() || part == ".") continue;
        at /= part;
        if (!fs::is_symlink(fs::symlink_status(at, error))) continue;
        const fs::path target = fs::canonical(at, error);
        if (error) fail(field, quoted(folder) + " passes a symbolic link to nothing, " + at.string() + where);
        if (!inside(target, base))
            fail(field, quoted(folder) + " leads outside the scene's folder through the symbolic link " + at.string() +
                            " (to " + target.string() + ")" + where);
        at = target;
    }
    return at;
}

frames::RenderOptions renderSettings(const Json& body, const fs::path& sceneDir) {
    if (!body.is_object()) throw platform::InputError("the render settings must be a JSON object");
    static const char* const known[] = {"format", "folder", "frames", "transparent", "depth"};
    for (const auto& item : body.items())
        if (std::find(std::begin(known), std::end(known), item.key()) == std::end(known))
            fail(item.key(), "not a render setting; they are \"format\", \"folder\", \"frames\", \"transparent\" and \"depth\"");

    const auto text = [&](const char* field) -> std::string {
        if (!body.contains(field) || body[field].is_null()) return "";
        if (!body[field].is_string()) fail(field, "expected text, not " + nameOf(body[field]));
        return body[field].get<std::string>();
    };
    frames::RenderOptions options;
    options.format = text("format");
    options.frames = text("frames");
    options.outDir = confinedFolder(body.contains("folder") ? text("folder") : "knotwisp-out", sceneDir).string();
    if (body.contains("transparent")) {
        if (!body["transparent"].is_boolean()) fail("transparent", "expected true or false, not " + nameOf(body["transparent"]));
        options.transparent = body["transparent"].get<bool>();
    }
    if (body.contains("depth") && !body["depth"].is_null()) {
        const Json& depth = body["depth"];
        if (!depth.is_number_integer()) fail("depth", "expected 8, 16 or 32 (or null for the scene's), not " + nameOf(depth));
        const auto bits = depth.get<long long>();
        // 0 would mean the scene's depth to the render; here that is null.
        if (bits < 1 || bits > 64)
            throw platform::InputError("\"depth\" " + std::to_string(bits) + ": expected 8, 16 or 32 bits per channel");
        options.depth = static_cast<int>(bits);
    }
    frames::checkRenderChoices(options, renderFieldNames());
    return options;
}

}  // namespace studio
