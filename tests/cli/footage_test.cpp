// Footage as it comes: each fit against a placement worked out by hand, image
// sequences and video frame for frame with their start and the hold past the
// end, JPEG stills, and the footage that must stop a render before it starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "scene/footage/jpeg_reader.h"
#include "scene/footage/placement.h"
#include "support/image_reader.h"
#include "frames/image_writer.h"
#include "cli/temp_folder.h"
#include "emulator/worlds/owned_world.h"

namespace cli::testing {
namespace {

// Checks footage at three levels: the numbers placementFor() gives, the pixels placeImage() makes
// from them, and whole renders run through the command. The render tests use solid-colour source
// frames whose red is ten times their number, so the centre pixel of an output frame tells which
// source frame was shown. An expected list of 10, 10, 20 thus means source frames 1, 1 and 2.
// Sources are written into the fixture's folder first, then render() returns the reds of a run
// that must succeed, while failing() hands back the command's result for its status and message.
struct Rgb {
    int r, g, b;
};

// A width x height PNG of one opaque colour.
void writeSolid(const std::string& path, int width, int height, Rgb c) {
    auto world = emulator::OwnedWorld::create(width, height, PF_PixelFormat_ARGB32, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            world.at<PF_Pixel>(x, y) = PF_Pixel{255, static_cast<A_u_char>(c.r), static_cast<A_u_char>(c.g),
                                                static_cast<A_u_char>(c.b)};
    frames::writeFrame(world.world(), world.format(), frames::FrameFileType::Png8, path);
}

// Rows are packed without padding, four bytes to a pixel in the order red, green, blue, alpha. In
// an image 6 wide, pixel (3, 1) starts at byte (1 * 6 + 3) * 4 = 36. The position is not checked,
// so it must lie inside the image.
std::vector<int> pixel(const emulator::RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Red on the left, blue on the right.
emulator::RgbaImage redBlue() {
    emulator::RgbaImage image;
    image.width = 2, image.height = 1;
    image.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
    return image;
}

TEST(FootageFit, PlacementsWorkedOutByHand) {
    struct Case {
        scene::footage::Fit fit;
        scene::footage::Placement expected;
    } cases[] = {
        {scene::footage::Fit::None, {2, 1, 1, 1}},        // centred, on whole pixels
        {scene::footage::Fit::Contain, {0, 0.5, 3, 3}},   // 6 / 2 = 3 across, 4 / 1 down: 3
        {scene::footage::Fit::Cover, {-1, 0, 4, 4}},      // 4 fills the height, the width overflows by 2
        {scene::footage::Fit::Stretch, {0, 0, 3, 4}},
    };
    for (const Case& c : cases) {
        const scene::footage::Placement p = placementFor(c.fit, 2, 1, 6, 4);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << static_cast<int>(c.fit);
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << static_cast<int>(c.fit);
        EXPECT_DOUBLE_EQ(p.scaleX, c.expected.scaleX) << static_cast<int>(c.fit);
        EXPECT_DOUBLE_EQ(p.scaleY, c.expected.scaleY) << static_cast<int>(c.fit);
    }
}

TEST(FootageFit, PixelsLandWhereThePlacementPutsThem) {
    const std::vector<int> red{255, 0, 0, 255}, blue{0, 0, 255, 255}, none{0, 0, 0, 0};
    const auto at = [](scene::footage::Fit fit) { return scene::footage::placeImage(redBlue(), scene::footage::placementFor(fit, 2, 1, 6, 4), 6, 4); };

    const auto unscaled = at(scene::footage::Fit::None);
    EXPECT_EQ(pixel(unscaled, 2, 1), red);
    EXPECT_EQ(pixel(unscaled, 3, 1), blue);
    EXPECT_EQ(pixel(unscaled, 1, 1), none);
    EXPECT_EQ(pixel(unscaled, 2, 2), none);

    const auto cover = at(scene::footage::Fit::Cover);  // red spans x -1 to 3, blue 3 to 7
    EXPECT_EQ(pixel(cover, 0, 0), red);
    EXPECT_EQ(pixel(cover, 5, 3), blue);

    const auto stretch = at(scene::footage::Fit::Stretch);  // red 0 to 3, blue 3 to 6, all rows
    EXPECT_EQ(pixel(stretch, 0, 0), red);
    EXPECT_EQ(pixel(stretch, 5, 3), blue);
    EXPECT_EQ(pixel(stretch, 2, 3)[3], 255);

    // Scaled 3 and centred across 0.5 to 3.5: every row is touched, columns meet in the middle.
    const auto contain = at(scene::footage::Fit::Contain);
    EXPECT_EQ(pixel(contain, 0, 2), red);
    EXPECT_EQ(pixel(contain, 5, 1), blue);
}

TEST(FootageFit, DownscalingAveragesWhatItCovers) {
    emulator::RgbaImage stripes;  // 1-pixel black and white columns, 8 wide
    stripes.width = 8, stripes.height = 2;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t v = x % 2 ? 255 : 0;
            stripes.rgba.insert(stripes.rgba.end(), {v, v, v, 255});
        }
    const auto small = scene::footage::placeImage(stripes, scene::footage::placementFor(scene::footage::Fit::Stretch, 8, 2, 2, 2), 2, 2);
    for (int x = 0; x < 2; ++x) EXPECT_NEAR(pixel(small, x, 0)[0], 128, 20) << "aliased, not averaged";
}

class FootageRender : public ::testing::Test {
protected:
    // Renders scene.json (an image layer of `image`, no masks: its pixels pass
    // through) and returns the red channel of each frame's centre pixel.
    std::vector<int> render(const std::string& imageSettings, int frames) {
        // The frame range includes both ends, so 6 frames are written as [0, 5].
        writeFile(folder.file("scene.json"), R"({"width": 8, "height": 8, "frames": [0, )" + std::to_string(frames - 1) +
                                                 R"(], "layer": {"type": "image", )" + imageSettings + "}}");
        const CommandResult r = runCommand({"render", "scene.json", "-o", "out", "--jobs", "2"}, folder.file(""),
                                           capture.file("run"));
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<int> reds;
        for (int f = 0; f < frames; ++f) {
            char name[64];
            std::snprintf(name, sizeof name, "out/scene_%04d.png", f);
            // Pixel (4, 4) lies inside the 4 x 4 sources under every fit: even unscaled and
            // centred they cover 2 to 5 of the 8 pixels each way.
            reds.push_back(pixel(readPng(folder.file(name)), 4, 4)[0]);
        }
        return reds;
    }
    // Checks nothing itself. The range is fixed at frames 0 to 3, so a bad source frame 2 is
    // needed by the render but is not the first one.
    CommandResult failing(const std::string& imageSettings) {
        writeFile(folder.file("scene.json"),
                  R"({"width": 8, "height": 8, "frames": [0, 3], "layer": {"type": "image", )" + imageSettings + "}}");
        return runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("run"));
    }
    // The pattern is used as a printf format, so it must hold exactly one integer conversion, and
    // the name must fit in 63 characters. Numbers above 25 would push the red past 255 and wrap
    // it.
    void frameFiles(const std::string& pattern, const std::vector<int>& numbers) {
        for (int n : numbers) {
            char name[64];
            std::snprintf(name, sizeof name, pattern.c_str(), n);
            writeSolid(folder.file(name), 4, 4, {10 * n, 0, 0});
        }
    }
    TempFolder folder, capture;
};

TEST_F(FootageRender, SequenceFrameForFrameWithStartAndHold) {
    frameFiles("plate_%04d.png", {1, 2, 3});
    // Before its start the first frame shows; past its end the last one holds.
    EXPECT_EQ(render(R"("image": "plate_####.png", "start": 1)", 6), (std::vector<int>{10, 10, 20, 30, 30, 30}));
    // The source is the frame minus the start, held within the sequence. With start -1, frame 0
    // shows the second file (20), frame 1 the third (30), and frame 2 is past the end and holds
    // it.
    EXPECT_EQ(render(R"("image": "plate_####.png", "start": -1)", 3), (std::vector<int>{20, 30, 30}));
}

TEST_F(FootageRender, VideoFrameForFrameWithTheHold) {
    frameFiles("v_%04d.png", {0, 1, 2, 3});
    // FFV1 is lossless, so the reds can be compared exactly.
    const std::string make = "ffmpeg -v error -y -i '" + folder.file("v_%04d.png") + "' -c:v ffv1 '" +
                             folder.file("clip.mkv") + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    EXPECT_EQ(render(R"("image": "clip.mkv")", 6), (std::vector<int>{0, 10, 20, 30, 30, 30}));
    // Frames 0 and 1 come before the start and show the clip's first frame, frame 2 is that first
    // frame itself, and frame 3 is the second, with red 10.
    EXPECT_EQ(render(R"("image": "clip.mkv", "start": 2)", 4), (std::vector<int>{0, 0, 0, 10}));
}

TEST_F(FootageRender, JpegStillsOfAnySize) {
    writeSolid(folder.file("still.png"), 3, 2, {200, 100, 50});
    const std::string make = "ffmpeg -v error -y -i '" + folder.file("still.png") + "' -q:v 1 '" + folder.file("still.jpg") + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const emulator::RgbaImage jpeg = scene::footage::readJpeg(folder.file("still.jpg"));
    ASSERT_EQ(jpeg.width, 3);
    EXPECT_NEAR(pixel(jpeg, 1, 1)[0], 200, 4);
    EXPECT_EQ(pixel(jpeg, 1, 1)[3], 255);
    const std::vector<int> reds = render(R"("image": "still.jpg", "fit": "cover")", 1);
    EXPECT_NEAR(reds[0], 200, 4);
}

TEST_F(FootageRender, MissingOrUnreadableFramesStopTheRenderFirst) {
    frameFiles("gap_%04d.png", {0, 1, 3});
    frameFiles("bad_%04d.png", {0, 1, 2, 3});
    // Replaces a good frame in the middle of the sequence: the file exists, so only reading it
    // shows that it is bad.
    writeFile(folder.file("bad_0002.png"), "not a PNG");
    writeFile(folder.file("broken.mov"), "not a video either");
    const struct {
        std::string image;
        std::string message;
    } cases[] = {
        {R"("image": "gap_####.png")", "gap_0002.png: frame 2 of the image sequence gap_####.png is missing"},
        {R"("image": "bad_####.png")", "bad_0002.png"},
        {R"("image": "none_####.png")", "none_####.png: no file of the image sequence exists"},
        {R"("image": "broken.mov")", "broken.mov: ffmpeg cannot decode it"},
    };
    for (const auto& c : cases) {
        const CommandResult r = failing(c.image);
        EXPECT_EQ(r.status, 2) << c.image << ": " << r.err;
        EXPECT_NE(r.err.find("scene.json: layer.image: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // One newline means one line of error, so nothing ffmpeg prints about the broken clip may
        // come through as well.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Source frames 0 and 1 of the gapped sequence are fine, so a render that found the gap
        // only on reaching it would already have made this folder. No run in this test may
        // succeed, because its output would stay for the later cases.
        EXPECT_FALSE(std::filesystem::exists(folder.file("out"))) << c.image << ": something was written";
    }
}

}  // namespace
}  // namespace cli::testing
