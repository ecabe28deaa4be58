// The layer an effect is applied to: its kind, its pixels and its masks.
#pragma once

#include <vector>

#include "emulator/layers/path_shape.h"
#include "emulator/layers/png_image.h"
#include "emulator/layers/text_outlines.h"

namespace emulator {

enum class LayerKind { Text, Shape, Solid, Image };

struct Layer {
    LayerKind kind = LayerKind::Shape;
    int width = 0;
    int height = 0;
    TextSpec text;                  // text layers
    // Text outlines given as they are instead of set from `text` (for layers built in code).
    std::vector<PathShape> presetOutlines;
    PF_Pixel textColor{255, 255, 255, 255};
    PF_Pixel fillColor{0, 0, 0, 0};  // shape and solid layers; alpha 0 is transparent
    RgbaImage image;                 // image layers, width x height
    RgbaImage artwork;               // an SVG file's own drawing, width x height, over the rest; empty: none
    std::vector<PathShape> masks;    // mask ids count from 1

    AEGP_ObjectType objectType() const {
        switch (kind) {
            case LayerKind::Text: return AEGP_ObjectType_TEXT;
            case LayerKind::Shape: return AEGP_ObjectType_VECTOR;
            default: return AEGP_ObjectType_AV;
        }
    }
};

}  // namespace emulator
