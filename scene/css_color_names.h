// The colour names of CSS, as designers type them.
#pragma once

#include <optional>
#include <string>

#include "hostapi/pf_records.h"

namespace scene {

// The opaque colour a CSS name stands for, ignoring letter case; none for other words.
std::optional<PF_Pixel> cssColorName(const std::string& name);

}  // namespace scene
