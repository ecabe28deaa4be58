// Colours as scenes write them: "#rrggbb", "#rrggbbaa" or "transparent".
#pragma once

#include <optional>
#include <string>

#include "cli/scene_json.h"
#include "hostapi/pf_records.h"

namespace cli {

// Accepts "#rrggbb" (opaque) and, when `withAlpha`, "#rrggbbaa" and "transparent".
std::optional<PF_Pixel> parseColor(const std::string& text, bool withAlpha);

// A scene's colour value, as parseColor takes it. Throws InputError naming the field.
PF_Pixel readColor(const Field& field, bool withAlpha);

}  // namespace cli
