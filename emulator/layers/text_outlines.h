// Text layers as the host supplies them: a string set in an installed font,
// each glyph contour handed over as one closed shape.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/layers/font_faces.h"
#include "emulator/layers/path_shape.h"

namespace emulator {

// Where each line stands against the origin's x: it starts there, is centred
// on it, or ends there (by the line's advance).
enum class TextAlign { Left, Center, Right };

struct TextSpec {
    std::string string;
    std::string font;  // "DejaVu Sans Bold", a fontconfig pattern, or a font file's path
    double size = 0.0; // pixels per em
    double x = 0.0;    // baseline origin of the first line, layer pixels
    double y = 0.0;
    int face = 0;      // which face of a font file that holds several
    TextAlign align = TextAlign::Left;
};


// One closed shape per glyph contour, glyph after glyph in shaping order,
// each glyph's contours in the font's order. Outlines are unhinted, so their
// vertices scale exactly with size. "\n" starts a new line one line height down.
std::vector<PathShape> textOutlines(const TextSpec& text);

}  // namespace emulator
