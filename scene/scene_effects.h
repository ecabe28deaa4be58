// The effect instances of a scene, applied in order over the layer as a host
// applies a layer's effects: "effect" for one, "effects" for several, and
// "Mask": "all" in an instance for one copy of it per mask, drawn together as
// one diagram.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scene/scene_json.h"

namespace scene {

struct EffectSettings {
    JsonValue settings;              // parameter path -> value, as written
    JsonPath path;                   // where the instance sits in the file
    std::string title;               // how the panel names it: "effects[1]", "effects[1], mask 3"
    // For a copy made by "Mask": "all", its mask (from 1) and the entry's mask
    // count; 0 for an instance written out as it is.
    std::size_t allMask = 0;
    std::size_t allMasks = 0;
};

// At least one instance (every parameter at its default without either key).
// Throws InputError.
std::vector<EffectSettings> readEffects(const Field& root, std::size_t maskCount);

}  // namespace scene
