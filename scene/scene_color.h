// Colours as scenes write them: "#rgb", "#rrggbb", "#rgba" and "#rrggbbaa",
// CSS colour names ("orange"), "rgb(255, 128, 0)" and "rgba(...)" (also with
// percentages, spaces and "/ alpha"), and "transparent".
#pragma once

#include <optional>
#include <string>

#include "scene/scene_json.h"
#include "hostapi/pf_records.h"

namespace scene {

// Any of the forms, alpha included (opaque where the form gives none).
std::optional<PF_Pixel> parseColor(const std::string& text);

// A colour field. Where `withAlpha` is false the colour must be opaque (the
// effect's colours carry none); throws InputError naming the field otherwise.
PF_Pixel readColor(const Field& field, bool withAlpha);

}  // namespace scene
