// An SVG file's own artwork (fills, strokes, gradients, opacity) as pixels,
// placed on a layer by the same map as the masks taken from it.
#pragma once

#include <string>

#include "emulator/layers/png_image.h"
#include "scene/svg/affine.h"

namespace scene::svg {

// The file's drawing, `drawingWidth` x `drawingHeight` in its own pixels,
// mapped by `place` onto a transparent `width` x `height` image (straight
// alpha). Nothing outside the text is loaded: a reference to another file
// draws nothing. Throws InputError naming `label` when the file cannot be drawn.
emulator::RgbaImage drawArtwork(const std::string& text, const Affine& place, double drawingWidth,
                                double drawingHeight, int width, int height, const std::string& label);

}  // namespace scene::svg
