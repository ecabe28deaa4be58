// Frames as the page receives them: straight 8-bit RGBA, exact from 8-bit
// worlds, rounded from deep ones, in runs that decode to every pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cli/temp_folder.h"
#include "frames/image_writer.h"
#include "platform/whole_file.h"
#include "studio/frame_pixels.h"
#include "studio_process.h"

namespace studio::testing {
namespace {

using emulator::OwnedWorld;

std::string rgba(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

TEST(EncodedFrame, EightBitPixelsArriveExactlyWithRunsAcrossEachRow) {
    OwnedWorld world = OwnedWorld::create(6, 2, PF_PixelFormat_ARGB32, true);
    for (int x = 0; x < 6; ++x) world.at<PF_Pixel>(x, 0) = {255, 10, 20, 30};  // one run
    const PF_Pixel second[6] = {{0, 0, 0, 0}, {128, 1, 2, 3}, {128, 1, 2, 3}, {255, 9, 8, 7}, {255, 9, 8, 7},
                                {255, 9, 8, 7}};
    for (int x = 0; x < 6; ++x) world.at<PF_Pixel>(x, 1) = second[x];

    const std::string encoded = studio::encodedFrame(world);
    std::string expected;
    for (int x = 0; x < 6; ++x) expected += rgba({10, 20, 30, 255});
    expected += rgba({0, 0, 0, 0}) + rgba({1, 2, 3, 128}) + rgba({1, 2, 3, 128});
    for (int x = 0; x < 3; ++x) expected += rgba({9, 8, 7, 255});
    EXPECT_EQ(decodedPixels(encoded), expected);
    // Row one is a run (8 bytes); row two three pixels as they are and a run (4 + 12 + 8).
    EXPECT_EQ(encoded.size(), 8u + 24u);
}

TEST(EncodedFrame, EveryRowOfATallFrameArrivesInItsPlace) {
    // Rows are encoded in bands side by side: a row out of place or a band's end misjoined shows here.
    const int width = 7, height = 101;
    OwnedWorld world = OwnedWorld::create(width, height, PF_PixelFormat_ARGB32, false);
    std::string expected;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int red = x < 4 ? y : y + x;  // a run, then pixels as they are
            world.at<PF_Pixel>(x, y) = {255, static_cast<A_u_char>(red), static_cast<A_u_char>(y / 2), 7};
            expected += rgba({red, y / 2, 7, 255});
        }
    }
    EXPECT_EQ(decodedPixels(studio::encodedFrame(world)), expected);
}

TEST(EncodedFrame, DeepPixelsAreRoundedToEightBits) {
    struct Case {
        A_u_short deep;
        float real;
        int expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{0, 0.0f, 0},         {32768, 1.0f, 255},   {16384, 0.5f, 128}, {128, 0.002f, 1},
                          {32767, 2.5f, 255},   {0, -1.0f, 0},        {0, nan, 0}};
    const int n = static_cast<int>(std::size(cases));
    OwnedWorld deep = OwnedWorld::create(n, 1, PF_PixelFormat_ARGB64, true);
    OwnedWorld real = OwnedWorld::create(n, 1, PF_PixelFormat_ARGB128, true);
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        deep.at<PF_Pixel16>(i, 0) = {c.deep, c.deep, c.deep, c.deep};
        real.at<PF_PixelFloat>(i, 0) = {c.real, c.real, c.real, c.real};
    }
    const std::string fromDeep = decodedPixels(studio::encodedFrame(deep));
    const std::string fromReal = decodedPixels(studio::encodedFrame(real));
    ASSERT_EQ(fromDeep.size(), 4u * n);
    ASSERT_EQ(fromReal.size(), 4u * n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(static_cast<unsigned char>(fromDeep[4 * i]), cases[i].expected) << "16-bit " << cases[i].deep;
        EXPECT_EQ(static_cast<unsigned char>(fromReal[4 * i + 3]), cases[i].expected) << "float " << cases[i].real;
    }
}

// Played frames come from workers as raw frame files: they must reach the page
// as the same bytes a frame rendered in the studio itself does.
TEST(EncodedRawFrame, IsTheWorldsOwnEncodingAtEachDepth) {
    struct Case {
        const char* name;
        PF_PixelFormat format;
        frames::FrameFileType file;
    };
    const Case cases[] = {{"8-bit", PF_PixelFormat_ARGB32, frames::FrameFileType::Raw8},
                          {"16-bit", PF_PixelFormat_ARGB64, frames::FrameFileType::Raw16}};
    // Every 16-bit channel value, and runs among them.
    const int width = 1031, height = 33;
    cli::testing::TempFolder folder;
    for (const Case& c : cases) {
        OwnedWorld world = OwnedWorld::create(width, height, c.format, false);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned v = static_cast<unsigned>(y * width + x) % (PF_MAX_CHAN16 + 1u);
                const unsigned same = x < 40 ? 0u : v;  // a run at the start of each row
                if (c.format == PF_PixelFormat_ARGB32)
                    world.at<PF_Pixel>(x, y) = {static_cast<A_u_char>(same % 256), static_cast<A_u_char>(v % 251),
                                                static_cast<A_u_char>(y), static_cast<A_u_char>(same / 256 % 256)};
                else
                    world.at<PF_Pixel16>(x, y) = {static_cast<A_u_short>(same), static_cast<A_u_short>(v),
                                                  static_cast<A_u_short>(PF_MAX_CHAN16 - v),
                                                  static_cast<A_u_short>(y * 999 % 32769)};
            }
        }
        const std::string path = folder.file(std::string(c.name) + ".raw");
        frames::writeFrame(world.world(), c.format, c.file, path);
        const std::string raw = platform::readWholeFile(path, "a raw frame");
        const bool deep = c.file == frames::FrameFileType::Raw16;
        EXPECT_EQ(studio::encodedRawFrame(raw, width, height, deep), studio::encodedFrame(world)) << c.name;
        EXPECT_THROW(studio::encodedRawFrame(raw.substr(4), width, height, deep), std::length_error) << c.name;
    }
}

}  // namespace
}  // namespace studio::testing
