// Starter scenes that `knotwisp new` writes, and the layout of scene files.
#pragma once

#include <string>

#include "scene/scene_json.h"
#include "scene/scene_name.h"

namespace scene {

// A 1280 x 720, 24 fps scene of `text` set in `font`, centred and as large as
// fits, with the effect's marks visible over it. Throws InputError for a font
// that is not installed or text that draws nothing.
Json starterTextScene(const std::string& text, const std::string& font);


// Scene JSON as people write it: one key per line, lists on one line.
std::string sceneFileText(const Json& scene);

}  // namespace scene
