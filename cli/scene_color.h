// Colours as scenes write them: "#rrggbb", "#rrggbbaa" or "transparent".
#pragma once

#include <optional>
#include <string>

#include "hostapi/pf_records.h"

namespace cli {

// Accepts "#rrggbb" (opaque) and, when `withAlpha`, "#rrggbbaa" and "transparent".
std::optional<PF_Pixel> parseColor(const std::string& text, bool withAlpha);

}  // namespace cli
