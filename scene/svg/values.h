// The attribute values of an SVG file: number lists, lengths and transform
// lists. Each reader throws ValueError with what was wrong in the value.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "scene/svg/affine.h"

namespace scene::svg {

class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Numbers separated by white space and/or one comma ("10,20 30 -4e2").
std::vector<double> numberList(std::string_view text);

// A length in user units: a number with no unit or px, pt, pc, mm, cm, in.
// A percentage gives `percentOf` times its fraction.
double length(std::string_view text, double percentOf);

// "translate(10) rotate(45 5 5) matrix(...)", applied right to left as SVG
// composes them; empty text is the identity.
Affine transformList(std::string_view text);

// How a viewBox maps onto a viewport: preserveAspectRatio's alignment and
// "meet" or "slice", or "none" to stretch.
struct AspectRatio {
    bool none = false;
    double alignX = 0.5;  // 0 min, 0.5 mid, 1 max
    double alignY = 0.5;
    bool slice = false;
};
AspectRatio aspectRatio(std::string_view text);

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
};

// The map that puts `viewBox` into a viewport of `width` by `height` at the origin.
Affine viewBoxMap(const Box& viewBox, double width, double height, const AspectRatio& ratio);

// "x y width height" with positive width and height.
Box viewBox(std::string_view text);

}  // namespace scene::svg
