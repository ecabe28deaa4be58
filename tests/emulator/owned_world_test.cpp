#include "emulator/worlds/owned_world.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "world_test_support.h"

namespace emulator::testing {
namespace {

TEST(OwnedWorld, RowsArePaddedAndExtentCoversTheWorld) {
    for (PF_PixelFormat format : allFormats) {
        for (int width : {0, 1, 13}) {
            SCOPED_TRACE(std::string(depthName(format)) + " width " + std::to_string(width));
            OwnedWorld w = OwnedWorld::create(width, 3, format, true);
            // At least 16 spare bytes follow the pixels, so even width 0 has a row to allocate and
            // its data is not null. With 4-byte pixels, width 13 needs 52 + 16 = 68 bytes, which
            // the multiple of 16 below raises to at least 80.
            EXPECT_GE(w.world().rowbytes, width * w.pixelSize() + 16);
            EXPECT_EQ(0, w.world().rowbytes % 16);
            EXPECT_EQ(width, w.world().width);
            EXPECT_EQ(3, w.world().height);
            EXPECT_EQ(0, w.world().extent_hint.left);
            EXPECT_EQ(width, w.world().extent_hint.right);
            EXPECT_EQ(3, w.world().extent_hint.bottom);
            EXPECT_NE(nullptr, w.world().data);
        }
    }
}

// An uncleared world must not pass for a cleared one anywhere, or code that
// forgets to clear its output would go unnoticed.
TEST(OwnedWorld, UnclearedWorldHoldsNoiseInEveryPixel) {
    for (PF_PixelFormat format : allFormats) {
        SCOPED_TRACE(depthName(format));
        OwnedWorld noisy = OwnedWorld::create(9, 4, format, false);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 9; ++x) {
                const Argb p = pixelAt(noisy, x, y);
                // Cleared channels are 0, so noise must lie strictly above it, yet stay within 1
                // to be an ordinary colour in float too.
                EXPECT_TRUE(p.a > 0 && p.a <= 1 && p.r > 0 && p.r <= 1) << x << "," << y;
            }
        }
        OwnedWorld cleared = OwnedWorld::create(9, 4, format, true);
        EXPECT_GT(maxDifference(noisy, cleared), 0.0);
        EXPECT_EQ(0.0, maxDifference(cleared, OwnedWorld::create(9, 4, format, true)));
    }
}

TEST(OwnedWorld, MovingKeepsThePixels) {
    OwnedWorld a = OwnedWorld::create(2, 2, PF_PixelFormat_ARGB64, true);
    a.at<PF_Pixel16>(1, 1).red = 1234;
    // Taken before the move: the same address afterwards shows that the buffer changed owner and
    // was not copied.
    PF_PixelPtr data = a.world().data;
    OwnedWorld b = std::move(a);
    EXPECT_EQ(data, b.world().data);
    EXPECT_EQ(1234, b.at<PF_Pixel16>(1, 1).red);
    EXPECT_EQ(nullptr, a.world().data);
}

TEST(OwnedWorld, RejectsUnknownFormatsAndNegativeSizes) {
    EXPECT_THROW(OwnedWorld::create(1, 1, PF_PixelFormat_INVALID, true), std::invalid_argument);
    EXPECT_THROW(OwnedWorld::create(-1, 1, PF_PixelFormat_ARGB32, true), std::invalid_argument);
}

// Equal images in different depths compare equal in 8-bit steps; a one-step
// change in one channel shows as exactly that.
TEST(MaxDifference8, ComparesAcrossDepths) {
    OwnedWorld w8 = OwnedWorld::create(2, 1, PF_PixelFormat_ARGB32, true);
    OwnedWorld w16 = OwnedWorld::create(2, 1, PF_PixelFormat_ARGB64, true);
    OwnedWorld wf = OwnedWorld::create(2, 1, PF_PixelFormat_ARGB128, true);
    w8.at<PF_Pixel>(1, 0) = PF_Pixel{255, 128, 0, 64};
    // Full scale is 32768 here, so 128 becomes 128 * 32768 / 255 = 16448 and 64 becomes 8224, both
    // rounded down.
    w16.at<PF_Pixel16>(1, 0) = PF_Pixel16{32768, 16448, 0, 8224};
    wf.at<PF_PixelFloat>(1, 0) = PF_PixelFloat{1.5f, 128 / 255.0f, -0.25f, 64 / 255.0f};  // clamped to [0, 1]
    EXPECT_EQ(0, maxDifference8(w8, w16));
    EXPECT_EQ(0, maxDifference8(w8, wf));
    // 98304 / 255 truncates to 385, which scales back to 2.996 and must count as 3 steps.
    w16.at<PF_Pixel16>(0, 0).blue = 3 * 32768 / 255;
    EXPECT_EQ(3, maxDifference8(w8, w16));
    EXPECT_THROW(maxDifference8(w8, OwnedWorld::create(2, 2, PF_PixelFormat_ARGB32, true)), std::invalid_argument);
    EXPECT_THROW(maxDifference(w8, w16), std::invalid_argument);
}

}  // namespace
}  // namespace emulator::testing
