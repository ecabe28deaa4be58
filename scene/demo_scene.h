// The scene `knotwisp render` renders without one: the same text as
// examples/demo.json, which a test holds it to.
#pragma once

#include <string>

namespace scene {

const std::string& demoSceneText();

}  // namespace scene
