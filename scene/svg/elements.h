// The shapes one drawable SVG element describes, in its own user units:
// path, rect, circle, ellipse, line, polyline and polygon.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "emulator/layers/path_shape.h"

namespace scene::svg {

// Whether the element is one of the drawable shapes.
bool isShapeElement(const std::string& name);

// Its subpaths in order, lone move-tos included. Lengths given as percentages
// are of `viewport` (width, height). Throws ValueError naming the attribute.
std::vector<emulator::PathShape> elementShapes(const pugi::xml_node& element, double viewportWidth,
                                               double viewportHeight);

}  // namespace scene::svg
