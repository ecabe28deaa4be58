// Footage of any size placed on a layer: how it fits, and the resampling.
#pragma once

#include <string>

#include "emulator/layers/png_image.h"

namespace scene::footage {

enum class Fit { None, Contain, Cover, Stretch };

// "none", "contain", "cover" or "stretch"; nothing for another word.
bool parseFit(const std::string& word, Fit& fit);

struct Placement {
    double x = 0, y = 0;           // the image's top-left corner in the layer
    double scaleX = 1, scaleY = 1;
};

// Centred; none keeps the image's pixels, contain shows all of it, cover
// fills the layer, stretch fills it in both directions.
Placement placementFor(Fit fit, int imageWidth, int imageHeight, int layerWidth, int layerHeight);

// The layer's pixels: the image resampled into place (a tent filter as wide as
// a source or destination pixel, whichever is wider, on premultiplied colour),
// transparent where it does not reach.
emulator::RgbaImage placeImage(const emulator::RgbaImage& image, const Placement& placement, int layerWidth,
                               int layerHeight);

}  // namespace scene::footage
