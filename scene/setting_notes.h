// Effect settings that are valid but unlikely to be what was meant: one the
// effect hides for the scene (its value changes nothing there), or a
// percentage of at most 1 where percentages run 0 to 100. Said once each.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace scene {

// "note: scene.json: effect.Mode: ..." one line each.
void printSettingNotes(const scene::Scene& scene, const std::string& modulePath, std::ostream& out);

}  // namespace scene
