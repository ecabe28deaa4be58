// The page's render settings, read into the options `knotwisp render` takes:
// {"format", "folder", "frames", "transparent", "depth"}, each checked for its
// type here and for its value by the render itself, with messages that name
// the field. The folder is confined to the scene's folder, since it comes
// from a request: a relative path with no "..", which, with its symbolic
// links resolved, stays inside.
#pragma once

#include <filesystem>

#include "frames/render_options.h"
#include "scene/scene_json.h"

namespace studio {

// The field names the render's messages use for the page's settings.
frames::RenderFieldNames renderFieldNames();

// Throws InputError naming the field for a setting of the wrong type, an
// unknown one, or a folder outside `sceneDir`.
frames::RenderOptions renderSettings(const scene::Json& body, const std::filesystem::path& sceneDir);

// `folder` inside `sceneDir`, with its symbolic links resolved. Throws InputError.
std::filesystem::path confinedFolder(const std::string& folder, const std::filesystem::path& sceneDir);

}  // namespace studio
