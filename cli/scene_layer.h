// The "layer" of a scene: its kind, text or fill or image, and its masks.
#pragma once

#include <filesystem>
#include <memory>

#include "cli/scene_json.h"
#include "emulator/layers/layer.h"

namespace cli {

// Builds the layer a `width` by `height` scene describes; image paths are
// relative to `baseDir`. Throws InputError.
std::shared_ptr<emulator::Layer> readLayer(const Field& layer, int width, int height,
                                           const std::filesystem::path& baseDir);

}  // namespace cli
