// Text layers as the host supplies them: a string set in an installed font,
// each glyph contour handed over as one closed shape.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/layers/path_shape.h"

namespace emulator {

struct TextSpec {
    std::string string;
    std::string font;  // fontconfig pattern, e.g. "DejaVu Sans:style=Bold"
    double size = 0.0; // pixels per em
    double x = 0.0;    // baseline origin of the first line, layer pixels
    double y = 0.0;
};

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ResolvedFont {
    std::string file;
    int faceIndex = 0;
    std::string family;  // as the matched font names itself first
    std::string style;
};

// Finds the installed font a pattern names. Throws FontError instead of
// quietly handing back a different family or style; generic families such
// as "sans-serif" ask for a substitute, so they are accepted.
ResolvedFont resolveFont(const std::string& pattern);

// One closed shape per glyph contour, glyph after glyph in shaping order,
// each glyph's contours in the font's order. Outlines are unhinted, so their
// vertices scale exactly with size. "\n" starts a new line one line height down.
std::vector<PathShape> textOutlines(const TextSpec& text);

}  // namespace emulator
