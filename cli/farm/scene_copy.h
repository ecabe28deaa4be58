// The copy of a scene a farm renders: the scene file and every file it names,
// in DIR/knotwisp-farm-scene/ with their layout relative to the scene kept,
// so that editing the scene while the shot renders changes no frame. Files
// named by absolute paths, or outside the scene's folder, go under outside/
// there and the copied scene names them so.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/farm/script_values.h"

namespace cli {

struct CopiedFile {
    std::string path;    // relative to the farm's folder
    std::string sha256;  // of the copy
};

struct SceneCopy {
    std::string scene;                      // relative to the farm's folder
    std::vector<CopiedFile> files;          // the scene first, then every file it names
    std::vector<std::string> fontFamilies;  // named by family: not copied, the nodes need them
};

// DIR/knotwisp-farm-scene
std::string sceneCopyFolder(const std::string& dir);

// Copies the scene (which loads) and its files into `dir`, replacing an
// earlier copy whole. Throws InputError naming a file that cannot be copied.
SceneCopy copyScene(const std::string& scenePath, const std::string& dir);

// Throws InputError naming the first copied file that is gone or no longer
// has its checksum.
void checkSceneCopy(const std::string& dir, const std::vector<CopiedFile>& files);

// A path a manifest may name a copied file by: relative, inside the copy's folder.
ValueProblem copiedPathProblem(std::string_view path);

}  // namespace cli
