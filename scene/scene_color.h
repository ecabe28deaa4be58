// Colours as scenes write them: "#rgb", "#rrggbb", "#rgba" and "#rrggbbaa",
// CSS colour names ("orange"), "rgb(255, 128, 0)", "rgba(...)", "hsl(30, 100%,
// 50%)" and "hsla(...)" (also with percentages, spaces and "/ alpha"), and
// "transparent".
#pragma once

#include <optional>
#include <string>

#include "scene/scene_json.h"
#include "hostapi/pf_records.h"

namespace scene {

// Any of the forms, alpha included (opaque where the form gives none).
std::optional<PF_Pixel> parseColor(const std::string& text);

// For a colour written as a list of 3 or 4 numbers, a message showing how to
// write those numbers as a colour; nothing for any other value.
std::optional<std::string> colorListHint(const Json& given);

// A colour field. Where `withAlpha` is false the colour must be opaque (the
// effect's colours carry none); throws InputError naming the field otherwise.
PF_Pixel readColor(const Field& field, bool withAlpha);

}  // namespace scene
