// A layer's shapes from its `svg` and `masks`: placement by fit and transform,
// numbering, the size taken from the file, and what the command says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_run.h"
#include "emulator/worlds/owned_world.h"
#include "frames/image_writer.h"
#include "platform/input_error.h"
#include "scene/scene.h"
#include "support/nested_svg.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

// A 10 x 20 drawing: one line from corner to corner of its box.
const char* const tallSvg = R"~(<svg width="10" height="20"><path d="M0 0 L10 20"/></svg>)~";

scene::Scene sceneIn(const TempFolder& folder, const std::string& text) {
    return scene::parseScene(text, "scene.json", folder.file(""), "scene");
}

struct FitCase {
    const char* name;
    std::string svg;  // the layer's "svg" value
    double x0, y0, x1, y1;
};

// The 10 x 20 box leaves 90 and 80 pixels free, so "none" centres it at (45, 40). "contain" takes
// the smaller ratio, 100/20 = 5, and gets 50 x 100, moved right by 25. "cover" takes the larger,
// 100/10 = 10, and gets 100 x 200, with 50 hanging over above and below. A transform works on the
// fitted result: translate(1 2) adds 1 and 2 layer pixels, where moving before the fit would add 5
// and 10.
const FitCase fits[] = {
    {"OwnMapping", R"~("tall.svg")~", 0, 0, 10, 20},
    {"None", R"~({"file": "tall.svg", "fit": "none"})~", 45, 40, 55, 60},
    {"Contain", R"~({"file": "tall.svg", "fit": "contain"})~", 25, 0, 75, 100},
    {"Cover", R"~({"file": "tall.svg", "fit": "cover"})~", 0, -50, 100, 150},
    {"Stretch", R"~({"file": "tall.svg", "fit": "stretch"})~", 0, 0, 100, 100},
    {"TransformAfterFit", R"~({"file": "tall.svg", "fit": "contain", "transform": "translate(1 2)"})~", 26, 2, 76, 102},
    {"TransformScalesAnIcon", R"~({"file": "tall.svg", "transform": "scale(5)"})~", 0, 0, 50, 100},
};

class SvgFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(SvgFit, PlacesTheDrawingOnTheLayer) {
    const FitCase& c = GetParam();
    TempFolder folder;
    writeFile(folder.file("tall.svg"), tallSvg);
    const scene::Scene scene =
        sceneIn(folder, R"~({"width": 100, "height": 100, "layer": {"type": "shape", "svg": )~" + c.svg + "}}");
    ASSERT_EQ(scene.layer->masks.size(), 1u);
    const auto& v = scene.layer->masks[0].vertices;
    ASSERT_EQ(v.size(), 2u);
    EXPECT_DOUBLE_EQ(v[0].x, c.x0);
    EXPECT_DOUBLE_EQ(v[0].y, c.y0);
    EXPECT_DOUBLE_EQ(v[1].x, c.x1);
    EXPECT_DOUBLE_EQ(v[1].y, c.y1);
}

INSTANTIATE_TEST_SUITE_P(Scene, SvgFit, ::testing::ValuesIn(fits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SvgScene, FileShapesAreNumberedAfterTheMasksGiven) {
    TempFolder folder;
    writeFile(folder.file("two.svg"), R"~(<svg width="8" height="8"><rect width="2" height="2"/><path d="M5 5 L6 6"/></svg>)~");
    const scene::Scene scene = sceneIn(folder, R"~({"width": 8, "height": 8, "layer": {"type": "solid", "svg": "two.svg",
        "masks": [{"path": "M0 0 L1 0", "transform": "scale(3)"}, {"vertices": [[0,0,0,0,0,0],[1,1,1,1,1,1]], "transform": "translate(2)"}]}})~");
    ASSERT_EQ(scene.layer->masks.size(), 4u);
    EXPECT_EQ(scene.layer->masks[0].vertices[1].x, 3);    // the path, scaled
    EXPECT_EQ(scene.layer->masks[1].vertices[1].x, 3);    // the vertices, moved
    EXPECT_EQ(scene.layer->masks[1].vertices[1].tan_in_x, 3);
    EXPECT_TRUE(scene.layer->masks[2].closed);            // the rect
    EXPECT_EQ(scene.layer->masks[3].vertices[0].x, 5);    // the path
    EXPECT_TRUE(scene.warnings.empty());
}

// A logo over footage: the svg's own fit places it on the layer, apart from the image's fit.
TEST(SvgScene, AnImageLayerTakesItsShapesFromAFile) {
    TempFolder folder, capture;
    writeFile(folder.file("tall.svg"), tallSvg);
    auto plate = emulator::OwnedWorld::create(50, 25, PF_PixelFormat_ARGB32, true);
    frames::writeFrame(plate.world(), plate.format(), frames::FrameFileType::Png8, folder.file("plate.png"));
    const std::string layer = R"~("layer": {"type": "image", "image": "plate.png", "fit": "cover",
        "svg": {"file": "tall.svg", "fit": "contain"}})~";
    const scene::Scene scene = sceneIn(folder, R"~({"width": 100, "height": 100, )~" + layer + "}");
    ASSERT_EQ(scene.layer->masks.size(), 1u);
    EXPECT_DOUBLE_EQ(scene.layer->masks[0].vertices[0].x, 25);
    EXPECT_DOUBLE_EQ(scene.layer->masks[0].vertices[1].x, 75);
    EXPECT_DOUBLE_EQ(scene.layer->masks[0].vertices[1].y, 100);

    writeFile(folder.file("scene.json"), R"~({"name": "logo", "width": 100, "height": 100, )~" + layer +
                                              R"~(, "effect": {"Mask": "all", "Vertices > Size": 20}})~");
    const CommandResult r = runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(folder.file("out/logo_0000.png")));
}

TEST(SvgScene, SizeComesFromTheFileWhenTheSceneLeavesItOut) {
    TempFolder folder;
    writeFile(folder.file("icon.svg"), R"~(<svg viewBox="0 0 15.5 7"><path d="M0 0 L1 1"/></svg>)~");
    const scene::Scene scene = sceneIn(folder, R"~({"layer": {"type": "shape", "svg": "icon.svg"}})~");
    EXPECT_EQ(scene.width, 16);
    EXPECT_EQ(scene.height, 7);
    EXPECT_THROW(sceneIn(folder, R"~({"width": 30, "layer": {"type": "shape", "svg": "icon.svg"}})~"), platform::InputError);
    EXPECT_THROW(sceneIn(folder, R"~({"layer": {"type": "shape"}})~"), platform::InputError);
}

// A size too large for a layer is said as it is, even one far beyond any
// whole number of pixels.
TEST(SvgScene, SizesTooLargeForALayerAreRefused) {
    const struct {
        const char* width;
        const char* size;
    } cases[] = {
        {"16385", "16385 x 10"},
        {"1e300", "more than 10^15 x 10"},
        {"1e308in", "more than 10^15 x 10"},  // beyond a double once in pixels
    };
    TempFolder folder;
    for (const auto& c : cases) {
        writeFile(folder.file("wide.svg"), std::string("<svg width='") + c.width + "' height='10'><path d='M0 0 L1 1'/></svg>");
        try {
            sceneIn(folder, R"~({"layer": {"type": "shape", "svg": "wide.svg"}})~");
            ADD_FAILURE() << c.width << ": no error";
        } catch (const platform::InputError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("wide.svg is ") + c.size +
                                                 " pixels, larger than a layer may be (16384)"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(SvgScene, WarnsOnceForWhatItDrops) {
    TempFolder folder;
    writeFile(folder.file("mixed.svg"), R"~(<svg width="8" height="8"><text>A</text><text>B</text><image/>
        <path d="M0 0 L1 1 m0 0"/><path d="M3 3"/><path display="none" d="M2 2"/></svg>)~");
    const scene::Scene scene = sceneIn(folder, R"~({"width": 8, "height": 8, "layer": {"type": "shape", "svg": "mixed.svg",
        "masks": [{"path": "M0 0 L1 0 M4 4"}, {"path": "M9 9 m 0 0 M1 1 L2 2"}]}})~");
    EXPECT_EQ(scene.layer->masks.size(), 3u);
    const std::vector<std::string> expected{
        "scene.json: layer.masks: 3 subpaths draw nothing (lone move-tos) and are no masks",
        "scene.json: layer.svg: mixed.svg: 2 subpaths draw nothing (lone move-tos) and are no masks",
        "scene.json: layer.svg: mixed.svg: skipped elements that carry no path: 2 text, 1 image"};
    EXPECT_EQ(scene.warnings, expected);
}

struct BadSvgScene {
    const char* name;
    std::string svgFile;  // written to logo.svg
    std::string layer;
    std::string message;
};

const BadSvgScene badScenes[] = {
    {"EntityExpansion",
     "<!DOCTYPE svg [<!ENTITY a 'M0 0 L1 1 '><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>]>"
     "<svg width='4' height='4'><path d='&b;'/></svg>",
     R"~("svg": "logo.svg")~", "attribute d: uses the entity &b;, and entities are never expanded"},
    {"DeepNesting", nestedGroupsSvg(10000), R"~("svg": "logo.svg")~", "elements nest more than 256 deep"},
    {"ExternalReference", "<svg width='4' height='4'><use href='/etc/passwd#x'/></svg>", R"~("svg": "logo.svg")~",
     "refers to \"/etc/passwd#x\" outside this file"},
    {"Malformed", "<svg width='4' height='4'>\n<path d='M0 0 L1 1'</svg>", R"~("svg": "logo.svg")~",
     "logo.svg:2:20: malformed XML"},
    {"Empty", "", R"~("svg": "logo.svg")~", "logo.svg:1:1: malformed XML: No document element found"},
    {"DrawsNothing", "<svg width='4' height='4'><text>A</text></svg>", R"~("svg": "logo.svg")~",
     "scene.json: layer.svg: logo.svg draws no shapes"},
    {"Missing", "", R"~("svg": "absent.svg")~", "scene.json: layer.svg: SVG file "},
    {"MissingNamesWhereItLooked", "", R"~("svg": {"file": "art/absent.svg"})~", "art/absent.svg is not there"},
    {"Fit", tallSvg, R"~("svg": {"file": "logo.svg", "fit": "fill"})~",
     "scene.json: layer.svg.fit: \"fill\" is not a fit; expected \"none\", \"contain\", \"cover\" or \"stretch\""},
    {"Transform", tallSvg, R"~("svg": {"file": "logo.svg", "transform": "scale(1 2 3)"})~",
     "scene.json: layer.svg.transform: scale takes 1 or 2 numbers, not 3"},
    {"MaskTransform", tallSvg, R"~("masks": [{"path": "M0 0 L1 1", "transform": "rotate("}])~",
     "scene.json: layer.masks[0].transform: expected a number or \")\""},
    {"TooFar", tallSvg, R"~("svg": {"file": "logo.svg", "transform": "scale(1e9)"})~", "beyond a million pixels"},
};

// googletest finds this by argument lookup, so it has to stay in the struct's namespace; without
// it a failing case is printed as raw bytes.
void PrintTo(const BadSvgScene& c, std::ostream* out) { *out << c.name; }

class BadSvg : public ::testing::TestWithParam<BadSvgScene> {};

TEST_P(BadSvg, ExplainsAndRendersNothing) {
    const BadSvgScene& c = GetParam();
    TempFolder folder, capture;
    writeFile(folder.file("logo.svg"), c.svgFile);
    writeFile(folder.file("scene.json"), R"~({"width": 16, "height": 16, "layer": {"type": "shape", )~" + c.layer + "}}");
    const CommandResult r = runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("run"));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "printed: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // A refused scene has to fail before the output folder is created.
    EXPECT_FALSE(std::filesystem::exists(folder.file("out")));
}

INSTANTIATE_TEST_SUITE_P(Render, BadSvg, ::testing::ValuesIn(badScenes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SvgScene, TheCommandPrintsWarningsOnceAndRenders) {
    TempFolder folder, capture;
    writeFile(folder.file("logo.svg"), R"~(<svg width="16" height="16"><text>A</text><path d="M2 2 L14 14 m0 0"/></svg>)~");
    writeFile(folder.file("scene.json"), R"~({"layer": {"type": "shape", "svg": "logo.svg"}, "effect": {"Mask": 1}})~");
    const CommandResult r = runCommand({"render", "scene.json", "-o", "out", "-j", "2"}, folder.file(""), capture.file("run"));
    EXPECT_EQ(r.status, 0) << r.err;
    // An exact match: nothing else may reach stderr, and with -j 2 the warnings still come once.
    EXPECT_EQ(r.err,
              "warning: scene.json: layer.svg: logo.svg: 1 subpath draws nothing (a lone move-to) and is no mask\n"
              "warning: scene.json: layer.svg: logo.svg: skipped elements that carry no path: 1 text\n");
    EXPECT_TRUE(std::filesystem::exists(folder.file("out/scene_0000.png")));
}

}  // namespace
}  // namespace cli::testing
