// A text layer's text placed by "align" and "position": each line against the
// origin, and the outline box on the layer's centre at any size.
#include <gtest/gtest.h>

#include <string>

#include "cli/temp_folder.h"
#include "scene/scene.h"
#include "scene/text_placement.h"

namespace cli::testing {
namespace {

scene::OutlineBox boxOf(const std::string& text, int width, int height) {
    const scene::Scene scene = scene::parseScene(
        R"({"width": )" + std::to_string(width) + R"(, "height": )" + std::to_string(height) +
            R"(, "layer": {"type": "text", "text": )" + text + "}}",
        "scene.json", ".", "scene");
    return scene::outlineBox(emulator::textOutlines(scene.layer->text));
}

TEST(TextPlacement, LinesStandAgainstTheOriginAsAligned) {
    const scene::OutlineBox left = boxOf(R"({"string": "Knot", "size": 80, "position": [200, 100]})", 400, 200);
    const scene::OutlineBox centre =
        boxOf(R"({"string": "Knot", "size": 80, "position": [200, 100], "align": "center"})", 400, 200);
    const scene::OutlineBox right =
        boxOf(R"({"string": "Knot", "size": 80, "position": [200, 100], "align": "right"})", 400, 200);
    EXPECT_GE(left.x0, 200 - 10);  // a glyph's side bearing may reach a little left of its origin
    EXPECT_LE(right.x1, 200 + 10);
    const double width = left.x1 - left.x0;
    EXPECT_NEAR(centre.x1 - centre.x0, width, 1e-9);
    EXPECT_NEAR(left.x0 - centre.x0, centre.x0 - right.x0, 1e-9) << "centred halfway between";
    EXPECT_DOUBLE_EQ(left.y0, centre.y0);
    EXPECT_DOUBLE_EQ(left.y1, right.y1);
}

struct CentreCase {
    const char* name;
    int width, height;
    std::string text;
};

TEST(TextPlacement, CenterPutsTheOutlineBoxOnTheLayersCentre) {
    const CentreCase cases[] = {
        {"Wide", 1920, 1080, R"({"string": "Hello", "size": 200, "position": "center", "align": "center"})"},
        {"Small", 320, 240, R"({"string": "Hello", "size": 40, "position": "center"})"},
        {"TwoLinesRight", 800, 800, R"({"string": "Zoë\nÑúñez", "size": 90, "position": "center", "align": "right"})"},
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(c.name);
        const scene::OutlineBox box = boxOf(c.text, c.width, c.height);
        ASSERT_FALSE(box.empty());
        EXPECT_NEAR((box.x0 + box.x1) / 2, c.width / 2.0, 1e-6);
        EXPECT_NEAR((box.y0 + box.y1) / 2, c.height / 2.0, 1e-6);
    }
}

// The box is of the curves, not of their handles: a circle's handles reach past it.
TEST(TextPlacement, TheBoxHoldsTheCurvesNotTheirHandles) {
    emulator::PathShape circle;
    constexpr double k = 0.5522847498;
    circle.closed = true;
    circle.vertices = {{1, 0, 1, -k, 1, k}, {0, 1, k, 1, -k, 1}, {-1, 0, -1, k, -1, -k}, {0, -1, -k, -1, k, -1}};
    const scene::OutlineBox box = scene::outlineBox({circle});
    EXPECT_NEAR(box.x0, -1, 1e-12);
    EXPECT_NEAR(box.x1, 1, 1e-12);
    EXPECT_NEAR(box.y0, -1, 1e-12);
    EXPECT_NEAR(box.y1, 1, 1e-12);
}

}  // namespace
}  // namespace cli::testing
