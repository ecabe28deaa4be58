// Where a text layer's text stands: centred on the layer by the box of its
// outlines, whatever its size or the layer's.
#pragma once

#include <vector>

#include "emulator/layers/path_shape.h"
#include "emulator/layers/text_outlines.h"

namespace scene {

// The smallest box holding every curve of the shapes (its extremes, not its handles).
struct OutlineBox {
    double x0, y0, x1, y1;
    bool empty() const { return !(x1 >= x0 && y1 >= y0); }
};
OutlineBox outlineBox(const std::vector<emulator::PathShape>& shapes);

// Sets the text's origin so that the box of its outlines is centred on a
// `width` x `height` layer. Throws FontError as textOutlines does.
void centreText(emulator::TextSpec& text, int width, int height);

}  // namespace scene
