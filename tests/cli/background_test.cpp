// The finished frame over the scene's background, at each depth, against
// values worked out by hand.
#include <gtest/gtest.h>

#include "frames/background.h"
#include "support/background_plain.h"

#include <cstring>
#include <random>

namespace cli::testing {
namespace {

PF_Pixel color(A_u_char a, A_u_char r, A_u_char g, A_u_char b) { return PF_Pixel{a, r, g, b}; }

TEST(Background, EightBitFrames) {
    auto frame = emulator::OwnedWorld::create(3, 1, PF_PixelFormat_ARGB32, true);
    frame.at<PF_Pixel>(1, 0) = color(255, 200, 10, 20);  // opaque: stays
    frame.at<PF_Pixel>(2, 0) = color(51, 255, 255, 255); // a fifth of white
    frames::compositeOverColor(frame, color(255, 0x1d, 0x24, 0x33));
    const PF_Pixel empty = frame.at<PF_Pixel>(0, 0), opaque = frame.at<PF_Pixel>(1, 0), light = frame.at<PF_Pixel>(2, 0);
    EXPECT_EQ((std::vector<int>{empty.alpha, empty.red, empty.green, empty.blue}), (std::vector<int>{255, 0x1d, 0x24, 0x33}));
    EXPECT_EQ((std::vector<int>{opaque.alpha, opaque.red, opaque.green, opaque.blue}), (std::vector<int>{255, 200, 10, 20}));
    // 0.2 · 255 + 0.8 · 29 = 74.2
    EXPECT_EQ((std::vector<int>{light.alpha, light.red}), (std::vector<int>{255, 74}));
}

TEST(Background, SixteenBitAndFloatFrames) {
    auto deep = emulator::OwnedWorld::create(1, 1, PF_PixelFormat_ARGB64, true);
    deep.at<PF_Pixel16>(0, 0) = PF_Pixel16{16384, 32768, 0, 0};  // half-covered red
    frames::compositeOverColor(deep, color(255, 0, 0, 0));
    EXPECT_EQ(deep.at<PF_Pixel16>(0, 0).alpha, 32768);
    EXPECT_EQ(deep.at<PF_Pixel16>(0, 0).red, 16384);

    auto wide = emulator::OwnedWorld::create(1, 1, PF_PixelFormat_ARGB128, true);
    wide.at<PF_PixelFloat>(0, 0) = PF_PixelFloat{0.25f, 1.0f, 0.0f, 0.0f};
    frames::compositeOverColor(wide, color(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(wide.at<PF_PixelFloat>(0, 0).alpha, 1.0f);
    EXPECT_FLOAT_EQ(wide.at<PF_PixelFloat>(0, 0).red, 1.0f);
    EXPECT_FLOAT_EQ(wide.at<PF_PixelFloat>(0, 0).green, 0.75f);
}

TEST(Background, TranslucentAndTransparentColours) {
    auto frame = emulator::OwnedWorld::create(1, 1, PF_PixelFormat_ARGB32, true);
    frames::compositeOverColor(frame, color(0, 255, 255, 255));
    EXPECT_EQ(frame.at<PF_Pixel>(0, 0).alpha, 0) << "a transparent background changes nothing";
    frames::compositeOverColor(frame, color(128, 255, 0, 0));
    EXPECT_EQ(frame.at<PF_Pixel>(0, 0).alpha, 128);
    EXPECT_EQ(frame.at<PF_Pixel>(0, 0).red, 255);
}

// The fast paths against the plain rule, byte for byte: every (alpha, value)
// at 8 bits, the edges and random pixels at 16 bits, over an opaque and a
// translucent background.
TEST(Background, FastPathsMatchThePlainRule) {
    for (const PF_Pixel background : {color(255, 0x1d, 0x24, 0x33), color(90, 250, 3, 128)}) {
        auto fast8 = emulator::OwnedWorld::create(256, 256, PF_PixelFormat_ARGB32, true);
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                fast8.at<PF_Pixel>(c, a) = color(A_u_char(a), A_u_char(c), A_u_char(255 - c), A_u_char(c / 3));
        auto plain8 = emulator::OwnedWorld::create(256, 256, PF_PixelFormat_ARGB32, true);
        for (int y = 0; y < 256; ++y) std::memcpy(plain8.row<PF_Pixel>(y), fast8.row<PF_Pixel>(y), 256 * sizeof(PF_Pixel));
        frames::compositeOverColor(fast8, background);
        frames::compositeOverColorPlain(plain8, background);
        for (int y = 0; y < 256; ++y)
            ASSERT_EQ(std::memcmp(fast8.row<PF_Pixel>(y), plain8.row<PF_Pixel>(y), 256 * sizeof(PF_Pixel)), 0) << "alpha " << y;

        std::mt19937 random(7);
        std::uniform_int_distribution<int> value(0, 32768);
        const A_u_short edges[] = {0, 1, 16384, 32767, 32768, 40000};
        auto fast16 = emulator::OwnedWorld::create(512, 64, PF_PixelFormat_ARGB64, true);
        auto plain16 = emulator::OwnedWorld::create(512, 64, PF_PixelFormat_ARGB64, true);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 512; ++x) {
                const A_u_short alpha = x < 6 ? edges[x] : A_u_short(value(random));
                const PF_Pixel16 p{alpha, A_u_short(value(random)), A_u_short(value(random)), A_u_short(value(random))};
                fast16.at<PF_Pixel16>(x, y) = p;
                plain16.at<PF_Pixel16>(x, y) = p;
            }
        frames::compositeOverColor(fast16, background);
        frames::compositeOverColorPlain(plain16, background);
        for (int y = 0; y < 64; ++y)
            ASSERT_EQ(std::memcmp(fast16.row<PF_Pixel16>(y), plain16.row<PF_Pixel16>(y), 512 * sizeof(PF_Pixel16)), 0)
                << "row " << y;
    }
}

}  // namespace
}  // namespace cli::testing
