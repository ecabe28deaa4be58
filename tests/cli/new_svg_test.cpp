// `knotwisp new logo.svg`: a starter scene that renders every shape of the
// file at once, with nothing dropped, and the ways it refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/command_run.h"
#include "scene/scene.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

// Three elements but four shapes, because the path's second M starts a shape of its own.
const char* const logo = R"(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="360">
  <rect x="20" y="20" width="200" height="120" rx="16"/><circle cx="400" cy="180" r="90"/>
  <path d="M 500 40 L 600 40 L 600 140 Z M 40 300 C 100 200 200 200 260 300"/></svg>)";

TEST(NewSvg, WritesASceneThatDrawsEveryShape) {
    TempFolder folder, capture;
    std::filesystem::create_directories(folder.file("art"));
    writeFile(folder.file("art/Big Logo.svg"), logo);
    const CommandResult made = runCommand({"new", "art/Big Logo.svg"}, folder.file(""), capture.file("new"));
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "") << "the starter scene drops nothing";
    EXPECT_NE(made.out.find("wrote big-logo.json: 4 shapes of art/Big Logo.svg"), std::string::npos) << made.out;

    const scene::Scene scene = scene::loadScene(folder.file("big-logo.json"));
    EXPECT_EQ(scene.width, 640);   // the file's own size
    EXPECT_EQ(scene.height, 360);
    ASSERT_EQ(scene.effects.size(), 4u) << "one instance per shape";
    EXPECT_EQ((*scene.effects[3].settings)["Mask"], 4);
    EXPECT_EQ((*scene.effects[0].settings)["Animation > Enable"], true);
    EXPECT_EQ(scene.background.alpha, 255);
    EXPECT_EQ(scene.frames.last, 47) << "two seconds at 24 fps";

    const CommandResult rendered =
        runCommand({"render", "big-logo.json", "--frames", "30", "-o", "out"}, folder.file(""), capture.file("render"));
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_EQ(rendered.err, "");
}

TEST(NewSvg, SmallIconsAreDrawnLarger) {
    TempFolder folder, capture;
    writeFile(folder.file("icon.svg"), R"(<svg viewBox="0 0 16 8"><path d="M2 2 L14 6"/></svg>)");
    const CommandResult made = runCommand({"new", "icon.svg", "-o", "sub.json"}, folder.file(""), capture.file("new"));
    ASSERT_EQ(made.status, 0) << made.err;
    const scene::Scene scene = scene::loadScene(folder.file("sub.json"));
    EXPECT_EQ(scene.width, 1024);
    EXPECT_EQ(scene.height, 512);
    EXPECT_DOUBLE_EQ(scene.layer->masks[0].vertices[1].x, 14 * 64);
}

TEST(NewSvg, RefusesWhatItCannotDraw) {
    // Captured output goes to a separate folder, so the listing at the end shows only what the
    // command itself wrote.
    TempFolder folder, capture;
    writeFile(folder.file("text.svg"), R"(<svg width="10" height="10"><text>only words</text></svg>)");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"new", "text.svg"}, "text.svg: draws no shapes"},
        {{"new", "absent.svg"}, "absent.svg: cannot read the SVG file"},
        {{"new", "text.svg", "--text", "Hi"}, "give an SVG file or --text, not both"},
    };
    for (const auto& c : cases) {
        const CommandResult r = runCommand(c.args, folder.file(""), capture.file("new"));
        // All three refusals count as bad input and share exit status 2.
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"text.svg"}) << "a scene was written";
}

}  // namespace
}  // namespace cli::testing
