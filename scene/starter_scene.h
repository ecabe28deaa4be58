// Starter scenes that `knotwisp new` writes, and the layout of scene files.
#pragma once

#include <string>

#include "scene/scene_json.h"
#include "scene/scene_name.h"

namespace scene {

// The size and rate a starter scene is asked for; 0: the starter's own
// (1280 x 720 for text, the drawing's size for a file; 24 fps).
struct StarterFrame {
    int width = 0;
    int height = 0;
    double fps = 0;
};

// A scene of `text` set in `font`, centred and as large as fits, with the
// effect's marks visible over it. Throws InputError for a font that is not
// installed or text that draws nothing.
Json starterTextScene(const std::string& text, const std::string& font, const StarterFrame& frame = {});

// "1920x1080", "720p", "1080p" or "4k" (3840 x 2160); throws InputError naming `option`.
StarterFrame parseStarterSize(const std::string& text, const std::string& option = "--size");


// Scene JSON as people write it: one key per line, lists on one line.
std::string sceneFileText(const Json& scene);

}  // namespace scene
