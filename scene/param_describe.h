// Words for a parameter definition: its flags, choices, default and ranges.
#pragma once

#include <string>
#include <vector>

#include "hostapi/pf_records.h"

namespace scene {

std::string flagNames(PF_ParamFlags flags);
std::vector<std::string> popupChoices(const PF_ParamDef& def);
std::string colorText(const PF_Pixel& c);        // "#rrggbb", or "#rrggbbaa" when not opaque
std::string numberText(double value);            // shortest exact-looking form: 5, 0.5, 254.99999999999997
// The default value as a user reads it (a choice by name, a colour, on/off).
std::string defaultText(const PF_ParamDef& def);
std::string rangeText(const PF_ParamDef& def);   // "valid 0 to 100, slider 0 to 20"

}  // namespace scene
