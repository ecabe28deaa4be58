// The "layer" of a scene: its kind, text or fill or image, and its masks.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scene/footage/footage_layer.h"
#include "scene/scene_json.h"
#include "emulator/layers/layer.h"

namespace scene {

// A text layer's colour when the scene gives none: dark enough that the
// effect's default marks (white, caps mid grey) show over it.
constexpr const char* defaultTextColorText = "#3b4356";

// Builds the layer a `width` by `height` scene describes (0 by 0: the size of
// its SVG file); file paths are relative to `baseDir`. What is dropped from
// the input without failing it is added to `warnings`; an image layer's
// footage is set in `footage`. Throws InputError.
std::shared_ptr<emulator::Layer> readLayer(const Field& layer, int width, int height,
                                           const std::filesystem::path& baseDir, std::vector<std::string>& warnings,
                                           std::shared_ptr<footage::FootageLayer>& footage);

}  // namespace scene
