// The effect panel for the page: the group tree as the effect leaves it after
// its interface update, with each parameter's shown name, value at a frame,
// keyframes, states and what its control needs (ranges, precision, choices).
#pragma once

#include "scene/scene_json.h"
#include "emulator/host.h"

namespace studio {

scene::Json panelJson(emulator::Host& host, double frame);

}  // namespace studio
