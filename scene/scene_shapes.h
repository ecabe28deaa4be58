// A layer's vector shapes from a scene: the entries of `masks` and the SVG
// file of `svg`, each placed on the layer by its `transform` (and the file by
// its `fit`). Subpaths that draw nothing are dropped and reported once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "scene/scene_json.h"
#include "emulator/layers/layer.h"

namespace scene {

// `masks`: a list of {"path": ..., "transform": ...} or {"vertices": ..., "closed": ..., "transform": ...}.
void readMasks(const Field& masks, emulator::Layer& layer, std::vector<std::string>& warnings);

// `svg`: "logo.svg" or {"file": "logo.svg", "fit": ..., "transform": ...}, relative to
// `baseDir`. A layer whose width is 0 takes the file's own size.
void readSvgShapes(const Field& svg, emulator::Layer& layer, const std::filesystem::path& baseDir,
                   std::vector<std::string>& warnings);

}  // namespace scene
