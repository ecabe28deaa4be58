// What the command leaves in the output folder: stale frames of an earlier
// render reported and, with --clean, removed (nothing else); EXR frames in
// linear light with their primaries named, or sRGB-encoded when asked.
#include <gtest/gtest.h>

#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfStandardAttributes.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "cli/command_run.h"
#include "frames/exr_writer.h"
#include "frames/render_output.h"
#include "cli/temp_folder.h"
#include "platform/temporary_name.h"
#include "support/image_reader.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

// The frame range is pasted in as JSON text, so it needs its brackets. The scene's name is the
// first part of its frame files, as in scene_0003.png.
std::string scene(const std::string& frames) {
    return R"({"name": "scene", "width": 8, "height": 8, "frames": )" + frames + R"(, "layer": {"type": "solid"}})";
}

// Four renders share one output folder, and each step relies on the files the step before left
// there.
TEST(StaleFrames, AreReportedAndCleanedAndNothingElseIs) {
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), scene("[0, 5]"));
    ASSERT_EQ(runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("first")).status, 0);
    // Files that only look like frames, or are another scene's, or another format's.
    const std::vector<std::string> others = {"other_0004.png", "scene_4.png", "scene_00004.png", "scene_0004.exr",
                                             "scene_0004.png.txt", "notes.txt"};
    // The numbered ones use 4, which falls outside the later range 0-2. So only the exact form of
    // a name, with its prefix, four digits and extension, decides that they are kept.
    for (const auto& f : others) writeFile(folder.file("out/" + f), "keep");

    // The first run wrote frames 0 to 5. Shortening the scene to 0-2 makes 3, 4 and 5 stale.
    writeFile(folder.file("scene.json"), scene("[0, 2]"));
    const auto shorter = runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("second"));
    ASSERT_EQ(shorter.status, 0) << shorter.err;
    // The whole error output is compared, so a second note or a wrong count would fail as well.
    EXPECT_EQ(shorter.err, "note: 3 frames in out/ lie outside this scene's frames 0-2 (scene_0003.png to "
                           "scene_0005.png), left by an earlier render; --clean removes them\n");
    EXPECT_TRUE(fs::exists(folder.file("out/scene_0005.png"))) << "reporting removes nothing";

    // Frames inside the range that this run did not render are not stale.
    const auto part = runCommand({"render", "scene.json", "-o", "out", "--frames", "1", "--clean"}, folder.file(""),
                                 capture.file("third"));
    ASSERT_EQ(part.status, 0) << part.err;
    // Only frame 1 is rendered here, yet 0 and 2 stay: stale is judged by the scene's range and
    // not by --frames.
    EXPECT_EQ(part.err, "note: removed 3 frames of an earlier render from out/ (scene_0003.png to scene_0005.png)\n");
    for (const char* f : {"scene_0000.png", "scene_0001.png", "scene_0002.png"})
        EXPECT_TRUE(fs::exists(folder.file(std::string("out/") + f))) << f;
    for (const char* f : {"scene_0003.png", "scene_0004.png", "scene_0005.png"})
        EXPECT_FALSE(fs::exists(folder.file(std::string("out/") + f))) << f;
    // Reading the content shows that the files were neither removed nor written over.
    for (const auto& f : others) EXPECT_EQ(readFile(folder.file("out/" + f)), "keep") << f;

    // With the stale frames gone there is nothing to report, even without --clean, and the
    // lookalikes do not bring the note back.
    const auto again = runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("fourth"));
    EXPECT_EQ(again.err, "");
}

// A 32-bit scene with half-transparent grey footage under the marks.
std::string deepScene() {
    return R"({"name": "deep", "width": 24, "height": 16, "depth": 32,
      "layer": {"type": "solid", "color": "#80808080", "masks": [{"path": "M 3 3 L 20 12"}]},
      "effect": {"Mask": 1, "Vertices > Color": "#ff8000", "Source Opacity": 100}})";
}

TEST(ExrFrames, AreLinearByDefaultAndSrgbWhenAsked) {
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), deepScene());
    for (const auto& args : std::vector<std::vector<std::string>>{{"-o", "png", "--format", "png"},
                                                                   {"-o", "linear", "--format", "exr"},
                                                                   {"-o", "srgb", "--format", "exr", "--exr-encoding", "srgb"}}) {
        std::vector<std::string> all{"render", "scene.json", "-q"};
        all.insert(all.end(), args.begin(), args.end());
        const auto r = runCommand(all, folder.file(""), capture.file("run"));
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const RgbaImage16 png = readPng16(folder.file("png/deep_0000.png"));
    const ExrImage linear = readExr(folder.file("linear/deep_0000.exr"));
    const ExrImage srgb = readExr(folder.file("srgb/deep_0000.exr"));
    ASSERT_EQ(linear.rgba.size(), png.rgba.size());
    ASSERT_EQ(srgb.rgba.size(), png.rgba.size());
    bool grey = false;
    for (std::size_t i = 0; i < png.rgba.size(); i += 4) {
        const float a = png.rgba[i + 3] / 65535.0f;
        EXPECT_NEAR(linear.rgba[i + 3], a, 1e-3) << "alpha untouched";
        for (int c = 0; c < 3; ++c) {
            const float encoded = png.rgba[i + c] / 65535.0f;
            EXPECT_NEAR(linear.rgba[i + c], frames::srgbToLinear(encoded) * a, 2e-3) << "pixel " << i / 4 << " channel " << c;
            EXPECT_NEAR(srgb.rgba[i + c], encoded * a, 2e-3) << "pixel " << i / 4 << " channel " << c;
        }
        if (std::fabs(png.rgba[i] / 65535.0f - 0.5f) < 0.01f) grey = true;
    }
    EXPECT_TRUE(grey) << "the footage's mid grey is in the frame";
    EXPECT_NEAR(frames::srgbToLinear(0.5f), 0.214f, 1e-3);

    for (const char* file : {"linear/deep_0000.exr", "srgb/deep_0000.exr"}) {
        Imf::InputFile exr(folder.file(file).c_str());
        ASSERT_TRUE(Imf::hasChromaticities(exr.header())) << file;
        const Imf::Chromaticities c = Imf::chromaticities(exr.header());
        EXPECT_NEAR(c.red.x, 0.64, 1e-4);
        EXPECT_NEAR(c.white.x, 0.3127, 1e-4);
    }
}

TEST(ExrFrames, AnUnknownEncodingIsBadInput) {
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), deepScene());
    const auto r = runCommand({"render", "scene.json", "--exr-encoding", "log"}, folder.file(""), capture.file("run"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--exr-encoding"), std::string::npos) << r.err;
    // No -o is given, so the frame would have gone to the default folder.
    EXPECT_FALSE(fs::exists(folder.file("knotwisp-out/deep_0000.exr")));
}

// Nodes of a farm share the output folder and may reuse process ids, so the
// temporary name carries the host as well; the sweep reads back what it wrote,
// and earlier names without a host, and nothing that only looks alike.
TEST(TemporaryNames, CarryTheHostAndAreReadBackByTheSweep) {
    char host[256] = "";
    ASSERT_EQ(0, ::gethostname(host, sizeof host - 1));
    std::string hostPart(host);
    std::replace(hostPart.begin(), hostPart.end(), '.', '_');
    const std::string written = fs::path(platform::temporaryPath("out/scene_0001.png")).filename().string();
    EXPECT_EQ(".scene_0001.png.tmp-" + hostPart + "-" + std::to_string(::getpid()), written);
    EXPECT_EQ("out", fs::path(platform::temporaryPath("out/scene_0001.png")).parent_path().string());

    const struct {
        std::string file, target;
    } cases[] = {
        {written, "scene_0001.png"},
        {".scene_0001.png.tmp-4242", "scene_0001.png"},
        {".a.tmp-node_farm_lan-7", "a"},
        {"scene_0001.png.tmp-7", ""},       // not hidden
        {".tmp-7", ""},                     // no name before the marker
        {".scene_0001.png", ""},            // no marker
        {".scene.tmp-7.png", ""},           // the marker is not the last part
    };
    for (const auto& c : cases) EXPECT_EQ(c.target, platform::temporaryTarget(c.file)) << c.file;

    TempFolder folder;
    for (const std::string& f : {written, std::string(".scene_0002.png.tmp-99"), std::string(".other.png.tmp-1"),
                                 std::string("scene_0001.png")})
        writeFile(folder.file(f), "x");
    frames::removeTemporaryFrames(folder.file(""), {"scene_0001.png", "scene_0002.png"});
    std::vector<std::string> left = folder.entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{".other.png.tmp-1", "scene_0001.png"}), left);
}

}  // namespace
}  // namespace cli::testing
