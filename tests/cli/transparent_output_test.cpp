// RGB or RGB + alpha, as a render queue offers: --transparent leaves the
// scene's background out of frames and clips that hold alpha, a clip made for
// its alpha says when the background fills it, and mp4 refuses the flag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "cli/temp_folder.h"
#include "support/image_reader.h"

namespace cli::testing {
namespace {

const char* const backedScene = R"({"name": "backed", "width": 48, "height": 32, "frames": [0, 1],
  "background": "#1d2433", "layer": {"type": "shape", "masks": [{"path": "M 8 8 C 20 0 30 30 40 24"}]},
  "effect": {"Mask": 1, "Vertices > Size": 8}})";

struct AlphaCase {
    const char* name;
    std::vector<std::string> args;  // after "render backed.json -o out"
    std::string frame;              // the frame read back: a PNG, or a clip decoded to one
    int cornerAlpha;                // at (0, 0), where only the background is
    bool note;                      // the note naming --transparent
};

TEST(TransparentOutput, TheBackgroundIsLeftOutWhenAskedFor) {
    const AlphaCase cases[] = {
        {"PngWithBackground", {}, "out/backed_0000.png", 255, false},
        {"PngTransparent", {"--transparent"}, "out/backed_0000.png", 0, false},
        {"MovWithBackground", {"--format", "mov"}, "out/backed.mov", 255, true},
        {"MovTransparent", {"--format", "mov", "--transparent"}, "out/backed.mov", 0, false},
        {"WebmTransparent", {"--format", "webm", "--transparent"}, "out/backed.webm", 0, false},
        {"GifTransparent", {"--format", "gif", "--transparent"}, "out/backed.gif", 0, false},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder, capture;
        writeFile(folder.file("backed.json"), backedScene);
        std::vector<std::string> args{"render", "backed.json", "-o", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandResult r = runCommand(args, folder.file(""), capture.file("run"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("--transparent leaves the background out") != std::string::npos, c.note) << r.err;
        std::string png = folder.file(c.frame);
        if (c.frame.find(".png") == std::string::npos) {
            png = folder.file("decoded.png");
            const std::string decoder = c.frame.find(".webm") != std::string::npos ? "-c:v libvpx-vp9 " : "";
            ASSERT_EQ(std::system(("ffmpeg -v error " + decoder + "-i '" + folder.file(c.frame) +
                                   "' -frames:v 1 -pix_fmt rgba '" + png + "'").c_str()), 0);
        }
        const RgbaImage image = readPng(png);
        EXPECT_EQ(image.rgba[3], c.cornerAlpha);
    }
}

TEST(TransparentOutput, AnMp4RefusesItAndWritesNothing) {
    TempFolder folder, capture;
    writeFile(folder.file("backed.json"), backedScene);
    const CommandResult r = runCommand({"render", "backed.json", "-o", "out", "--format", "mp4", "--transparent"},
                                       folder.file(""), capture.file("run"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--transparent: mp4 holds no alpha"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder.file("out")));
}

}  // namespace
}  // namespace cli::testing
