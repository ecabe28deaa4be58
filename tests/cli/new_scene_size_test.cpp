// Starter scenes at the size, rate and length asked for: `knotwisp new` with
// --size, --fps, --seconds and --duration, for text and for a drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_run.h"
#include "cli/temp_folder.h"
#include "emulator/layers/text_outlines.h"
#include "scene/scene.h"
#include "scene/text_placement.h"

namespace cli::testing {
namespace {

struct SizeCase {
    const char* name;
    std::vector<std::string> args;  // after "new"
    int width, height;
    double fps;
    long frames;
};

TEST(NewSceneSize, TakesTheSizeRateAndLengthAskedFor) {
    const SizeCase cases[] = {
        {"TextIn1080pForTwoSeconds", {"--text", "Hello", "--size", "1080p", "--seconds", "2", "--fps", "25"}, 1920, 1080,
         25, 50},
        {"TextInPixels", {"--text", "Hello", "--size", "640x360", "--duration", "30"}, 640, 360, 24, 30},
        {"TextByDefault", {"--text", "Hello"}, 1280, 720, 24, 48},
        {"DrawingIn4k", {"logo.svg", "--size", "4k", "--fps", "30"}, 3840, 2160, 30, 60},
        {"DrawingIn720pSeconds", {"logo.svg", "--size", "720p", "--seconds", "1.5"}, 1280, 720, 24, 36},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder, capture;
        writeFile(folder.file("logo.svg"), R"(<svg width="100" height="100"><rect x="10" y="10" width="80" height="60"/></svg>)");
        std::vector<std::string> args{"new"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "scene.json"});
        const CommandResult made = runCommand(args, folder.file(""), capture.file("new"));
        ASSERT_EQ(made.status, 0) << made.err;
        const scene::Scene scene = scene::loadScene(folder.file("scene.json"));
        EXPECT_EQ(scene.width, c.width);
        EXPECT_EQ(scene.height, c.height);
        EXPECT_DOUBLE_EQ(scene.fps, c.fps);
        EXPECT_EQ(scene.frames.first, 0);
        EXPECT_EQ(scene.frames.count(), c.frames);
        if (scene.layer->kind == emulator::LayerKind::Text) {
            // The text's outline box on the scene's centre, within a pixel.
            const scene::OutlineBox box = scene::outlineBox(emulator::textOutlines(scene.layer->text));
            EXPECT_NEAR((box.x0 + box.x1) / 2, c.width / 2.0, 1.0);
            EXPECT_NEAR((box.y0 + box.y1) / 2, c.height / 2.0, 1.0);
        }
    }
}

TEST(NewSceneSize, RefusesSizesAndLengthsItCannotMake) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--size", "12x"}, "--size 12x: expected WIDTHxHEIGHT in pixels, each 1 to 16384"},
        {{"--size", "20000x10"}, "--size 20000x10: expected WIDTHxHEIGHT"},
        {{"--size", "8k"}, "--size 8k: expected WIDTHxHEIGHT"},
        {{"--seconds", "0.05"}, "--seconds 0.05 (1 frame): expected 3 or more frames"},
        {{"--seconds", "2", "--duration", "48"}, "excludes"},
        {{"--fps", "0"}, "--fps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        TempFolder folder, capture;
        std::vector<std::string> args{"new", "--text", "Hi"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandResult r = runCommand(args, folder.file(""), capture.file("new"));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(folder.entries().empty()) << "nothing written";
    }
}

}  // namespace
}  // namespace cli::testing
