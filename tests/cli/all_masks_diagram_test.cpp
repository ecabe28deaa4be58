// "Mask": "all" draws a layer's masks as one diagram: the layer's own pixels
// once, at the instance's Source Opacity, and every mask's marks at full
// strength, however many masks there are and at every depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "cli/stack_render.h"
#include "support/world_difference.h"

namespace cli::testing {
namespace {

constexpr int columns = 8;
constexpr int spacing = 24;

struct Point {
    int x, y;
};

// Mask k's first vertex; each mask is a short open line, two marked vertices.
Point vertexOf(int k) { return {12 + spacing * (k % columns), 12 + spacing * (k / columns)}; }

// An opaque solid layer with `masks` short lines in a grid.
std::string logoScene(int masks, int depth, const std::string& effect) {
    std::string list;
    for (int k = 0; k < masks; ++k) {
        const Point p = vertexOf(k);
        list += std::string(k ? ", " : "") + "{\"path\": \"M " + std::to_string(p.x) + " " + std::to_string(p.y) +
                " L " + std::to_string(p.x + 8) + " " + std::to_string(p.y) + "\"}";
    }
    return R"({"width": 200, "height": 130, "depth": )" + std::to_string(depth) +
           R"(, "layer": {"type": "solid", "color": "#336699", "masks": [)" + list + "]}, " + effect + "}";
}

const std::string marks = R"("Vertices > Size": 6, "Handles > Enable": false)";

std::string allMasks(const std::string& more = "") {
    return R"("effect": {"Mask": "all", )" + marks + more + "}";
}

int alpha8(const emulator::OwnedWorld& w, int x, int y) {
    return emulator::toArgb32(w.world(), w.format()).at<PF_Pixel>(x, y).alpha;
}

TEST(AllMasksDiagram, OneMaskRendersAsTheMaskItself) {
    for (const int depth : {8, 16, 32})
        EXPECT_TRUE(sameBytes(renderFrame(logoScene(1, depth, allMasks())),
                              renderFrame(logoScene(1, depth, R"("effect": {"Mask": 1, )" + marks + "}"))))
            << depth << " bits";
}

// Pixels that no mark touches hold the layer as one instance leaves it (254
// of 255 at 8 bits), however many masks came after the first.
TEST(AllMasksDiagram, TheLayerShowsOnceAtEveryDepth) {
    constexpr int masks = 40;
    for (const int depth : {8, 16, 32}) {
        SCOPED_TRACE(std::to_string(depth) + " bits");
        const auto diagram = renderFrame(logoScene(masks, depth, allMasks()));
        const auto oneMask = renderFrame(logoScene(masks, depth, R"("effect": {"Mask": 1, )" + marks + "}"));
        const auto drawing = emulator::toArgb32(
            renderFrame(logoScene(masks, depth, allMasks(R"(, "Source Opacity": 0)"))).world(), diagram.format());
        const auto diagram8 = emulator::toArgb32(diagram.world(), diagram.format());
        long untouched = 0, differ = 0;
        for (int y = 0; y < diagram.height(); ++y)
            for (int x = 0; x < diagram.width(); ++x) {
                if (drawing.at<PF_Pixel>(x, y).alpha) continue;
                ++untouched;
                if (!samePixel(diagram, oneMask, x, y)) ++differ;
                if (depth == 8 && diagram8.at<PF_Pixel>(x, y).alpha != 254) ++differ;
            }
        EXPECT_GT(untouched, diagram.width() * diagram.height() / 2);
        EXPECT_EQ(differ, 0) << "of " << untouched << " pixels no mark touches";
    }
}

// Every shape's marks at one strength: over the layer, and with Source
// Opacity 0 (nothing of the layer) every shape's vertices still drawn.
TEST(AllMasksDiagram, EveryShapeIsDrawnAtFullStrength) {
    constexpr int masks = 40;
    const struct {
        const char* name;
        std::string more;
        int lowest;
    } cases[] = {
        {"over the layer", "", 250},
        {"Source Opacity 0", R"(, "Source Opacity": 0)", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto diagram = renderFrame(logoScene(masks, 8, allMasks(c.more)));
        int low = 255, high = 0;
        for (int k = 0; k < masks; ++k) {
            const Point p = vertexOf(k);
            for (const int x : {p.x, p.x + 8}) {
                const int a = diagram.at<PF_Pixel>(x, p.y).alpha;
                EXPECT_GE(a, c.lowest) << "mask " << k + 1 << " at (" << x << ", " << p.y << ")";
                low = std::min(low, a);
                high = std::max(high, a);
            }
        }
        EXPECT_LE(high - low, 2) << "marks range from alpha " << low << " to " << high;
        if (!c.more.empty()) {
            EXPECT_EQ(diagram.at<PF_Pixel>(190, 120).alpha, 0) << "the layer shows";
        }
    }
}

// Separate entries of a list chain as a layer's effects do: an entry after the
// diagram takes it as its input and fades it once, by its own Source Opacity.
TEST(AllMasksDiagram, ALaterEntryChainsOverTheDiagram) {
    const std::string diagramOnly = R"("effects": [{"Mask": "all", "Source Opacity": 0, )" + marks + "}]";
    const std::string thenFade = R"("effects": [{"Mask": "all", "Source Opacity": 0, )" + marks +
                                 R"(}, {"Mask": 1, "Vertices > Style": "None", "Handles > Enable": false}])";
    const auto alone = renderFrame(logoScene(3, 8, diagramOnly));
    const auto chained = renderFrame(logoScene(3, 8, thenFade));
    for (int k = 0; k < 3; ++k) {
        const Point p = vertexOf(k);
        const int a = alpha8(alone, p.x, p.y);
        EXPECT_GT(a, 200) << "mask " << k + 1;
        EXPECT_NEAR(alpha8(chained, p.x, p.y), a * 254 / 255, 1) << "mask " << k + 1;
    }
}

}  // namespace
}  // namespace cli::testing
