// A name for a scene's files made from what the user typed.
#pragma once

#include <string>

namespace scene {

// Lower-case letters and digits joined by "-" ("Hello, World" gives
// "hello-world"); accented Latin letters keep their letter ("Zoë Ñúñez" gives
// "zoe-nunez"); "scene" when no letter or digit remains.
std::string sceneNameFor(const std::string& text);

}  // namespace scene
