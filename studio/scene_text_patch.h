// Saving a scene by editing its own text: only the effect settings that
// changed are rewritten, so every other field, the key order, and the
// indentation and line breaks a person chose survive a save.
#pragma once

#include <string>

#include "scene/scene_json.h"

namespace studio {

// `text` is a scene that parsed; `instance` the place of the effect settings
// ("effect", or "effects[N]"), `changed` the settings to write there. Values
// that differ are rewritten in place and new settings appended after the last
// one, in the file's indentation and spacing; a null setting is taken out, with
// the comma that joined it; every other setting stays as it is.
std::string patchEffectSettings(const std::string& text, const std::string& instance, const scene::Json& changed);

}  // namespace studio
