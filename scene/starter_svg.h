// The starter scene `knotwisp new logo.svg` writes: the drawing at its own
// size (small icons drawn larger), every shape drawn as one diagram over a
// dark background; `knotwisp new` then plans its reveal.
#pragma once

#include <string>

#include "scene/scene_json.h"
#include "scene/starter_scene.h"

namespace scene {

// `svgPath` as given; `scenePath` is where the scene will be written, so the
// scene can name the file relative to itself. Throws InputError for a file
// that cannot be read or draws nothing.
// A size in `frame` fits the drawing into it ("contain").
Json starterSvgScene(const std::string& svgPath, const std::string& scenePath, const StarterFrame& frame = {});

}  // namespace scene
