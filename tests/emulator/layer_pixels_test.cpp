#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "emulator/layers/layer_geometry.h"
#include "emulator/worlds/compositing.h"
#include "world_test_support.h"

namespace emulator::testing {
namespace {

std::shared_ptr<Layer> layerOf(LayerKind kind, PF_Pixel fill) {
    auto layer = std::make_shared<Layer>();
    layer->kind = kind;
    layer->width = 9;
    layer->height = 6;
    layer->fillColor = fill;
    return layer;
}

// What the layer's pixels always were: a cleared world with the colour filled over it.
OwnedWorld plainFill(const Layer& layer, PF_PixelFormat format, int width, int height) {
    OwnedWorld w = OwnedWorld::create(width, height, format, true);
    fillWorld(w.world(), format, &layer.fillColor, nullptr);
    return w;
}

// Shape and solid layers are filled afresh for every render: the same pixels as
// the plain fill, at full size and downsampled, and every world the effect gets is
// its own, so what one render writes into its input never reaches the next.
TEST(LayerPixels, OneColourLayersAreTheirFillEveryTime) {
    const struct {
        LayerKind kind;
        PF_Pixel fill;
    } cases[] = {
        {LayerKind::Shape, {0, 0, 0, 0}},
        {LayerKind::Shape, {0, 200, 10, 3}},  // transparent, yet its colour is kept
        {LayerKind::Solid, {255, 12, 250, 128}},
        {LayerKind::Solid, {90, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto layer = layerOf(c.kind, c.fill);
        LayerGeometry geometry(layer);
        for (PF_PixelFormat format : allFormats) {
            SCOPED_TRACE(std::string(depthName(format)) + " fill " + std::to_string(c.fill.alpha) + "," +
                         std::to_string(c.fill.red));
            OwnedWorld first = geometry.pixels(format, {1, 1}, {1, 1});
            EXPECT_EQ(0.0, maxDifference(first, plainFill(*layer, format, 9, 6)));
            std::memset(first.world().data, 0x5A, static_cast<std::size_t>(first.world().rowbytes) * 6);
            EXPECT_EQ(0.0, maxDifference(geometry.pixels(format, {1, 1}, {1, 1}), plainFill(*layer, format, 9, 6)));
            EXPECT_EQ(0.0, maxDifference(geometry.pixels(format, {1, 2}, {1, 3}), plainFill(*layer, format, 5, 2)));
        }
    }
}

// Kept pixels are handed out as copies: a render that writes into its input
// leaves the next render's input as the layer is.
TEST(LayerPixels, KeptPixelsAreCopiedForEveryRender) {
    auto layer = layerOf(LayerKind::Text, {0, 0, 0, 0});
    layer->presetOutlines = {PathShape{}};
    LayerGeometry geometry(layer);
    OwnedWorld first = geometry.pixels(PF_PixelFormat_ARGB32, {1, 1}, {1, 1});
    const OwnedWorld untouched = first.clone();
    std::memset(first.world().data, 0x5A, static_cast<std::size_t>(first.world().rowbytes) * 6);
    EXPECT_EQ(0.0, maxDifference(geometry.pixels(PF_PixelFormat_ARGB32, {1, 1}, {1, 1}), untouched));
}

}  // namespace
}  // namespace emulator::testing
