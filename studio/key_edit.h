// Keyframe edits from the page's rows: keys moved or copied in time, deleted,
// or given another interpolation. Each takes a setting with keyframes as a
// scene writes it ({"keyframes": [[frame, value, {options}?], ...]}) and
// returns the setting after the edit; the scene reader then checks it as it
// checks any setting.
#pragma once

#include <string>
#include <vector>

#include "scene/scene_json.h"

namespace studio {

// Keys at `from` go to the frames `to` (the same count), replacing keys
// already there; `keepOriginals` copies them instead. Throws RequestError
// (422) when the setting has no key at one of `from`, or a frame repeats.
scene::Json movedKeys(const scene::Json& setting, const std::vector<double>& from, const std::vector<double>& to,
                      bool keepOriginals);

// Without the keys at `at`; when none is left the setting holds `valueLeft`,
// as turning animation off does.
scene::Json deletedKeys(const scene::Json& setting, const std::vector<double>& at, const scene::Json& valueLeft);

// The keys at `at` made "linear" ([frame, value]), "ease" or "hold"
// ({"interpolation": ...}). Throws RequestError: 400 for another name.
scene::Json interpolatedKeys(const scene::Json& setting, const std::vector<double>& at,
                             const std::string& interpolation);

}  // namespace studio
