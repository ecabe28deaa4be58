// The files a scene file names (SVG files, footage, fonts given as files) and
// the font families it names, for whatever must carry the scene elsewhere.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scene/scene_json.h"

namespace scene {

struct NamedFile {
    Json::json_pointer where;                  // the string in the scene that names it
    std::string given;                         // as the scene names it
    std::vector<std::filesystem::path> files;  // what it reads: the file, or every file of a sequence
};

struct SceneFiles {
    std::vector<NamedFile> named;
    std::vector<std::string> fontFamilies;  // found by fontconfig where the scene renders
};

// For a scene that loads (loadScene checked it); `baseDir` is its folder.
// Throws InputError naming the file when footage cannot be opened.
SceneFiles sceneFiles(const Json& scene, const std::filesystem::path& baseDir);

}  // namespace scene
