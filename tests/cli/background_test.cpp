// The finished frame over the scene's background, at each depth, against
// values worked out by hand.
#include <gtest/gtest.h>

#include "cli/background.h"

namespace cli::testing {
namespace {

PF_Pixel color(A_u_char a, A_u_char r, A_u_char g, A_u_char b) { return PF_Pixel{a, r, g, b}; }

TEST(Background, EightBitFrames) {
    auto frame = emulator::OwnedWorld::create(3, 1, PF_PixelFormat_ARGB32, true);
    frame.at<PF_Pixel>(1, 0) = color(255, 200, 10, 20);  // opaque: stays
    frame.at<PF_Pixel>(2, 0) = color(51, 255, 255, 255); // a fifth of white
    compositeOverColor(frame, color(255, 0x1d, 0x24, 0x33));
    const PF_Pixel empty = frame.at<PF_Pixel>(0, 0), opaque = frame.at<PF_Pixel>(1, 0), light = frame.at<PF_Pixel>(2, 0);
    EXPECT_EQ((std::vector<int>{empty.alpha, empty.red, empty.green, empty.blue}), (std::vector<int>{255, 0x1d, 0x24, 0x33}));
    EXPECT_EQ((std::vector<int>{opaque.alpha, opaque.red, opaque.green, opaque.blue}), (std::vector<int>{255, 200, 10, 20}));
    // 0.2 · 255 + 0.8 · 29 = 74.2
    EXPECT_EQ((std::vector<int>{light.alpha, light.red}), (std::vector<int>{255, 74}));
}

TEST(Background, SixteenBitAndFloatFrames) {
    auto deep = emulator::OwnedWorld::create(1, 1, PF_PixelFormat_ARGB64, true);
    deep.at<PF_Pixel16>(0, 0) = PF_Pixel16{16384, 32768, 0, 0};  // half-covered red
    compositeOverColor(deep, color(255, 0, 0, 0));
    EXPECT_EQ(deep.at<PF_Pixel16>(0, 0).alpha, 32768);
    EXPECT_EQ(deep.at<PF_Pixel16>(0, 0).red, 16384);

    auto wide = emulator::OwnedWorld::create(1, 1, PF_PixelFormat_ARGB128, true);
    wide.at<PF_PixelFloat>(0, 0) = PF_PixelFloat{0.25f, 1.0f, 0.0f, 0.0f};
    compositeOverColor(wide, color(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(wide.at<PF_PixelFloat>(0, 0).alpha, 1.0f);
    EXPECT_FLOAT_EQ(wide.at<PF_PixelFloat>(0, 0).red, 1.0f);
    EXPECT_FLOAT_EQ(wide.at<PF_PixelFloat>(0, 0).green, 0.75f);
}

TEST(Background, TranslucentAndTransparentColours) {
    auto frame = emulator::OwnedWorld::create(1, 1, PF_PixelFormat_ARGB32, true);
    compositeOverColor(frame, color(0, 255, 255, 255));
    EXPECT_EQ(frame.at<PF_Pixel>(0, 0).alpha, 0) << "a transparent background changes nothing";
    compositeOverColor(frame, color(128, 255, 0, 0));
    EXPECT_EQ(frame.at<PF_Pixel>(0, 0).alpha, 128);
    EXPECT_EQ(frame.at<PF_Pixel>(0, 0).red, 255);
}

}  // namespace
}  // namespace cli::testing
