#include "emulator/worlds/compositing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "emulator/worlds/owned_world.h"
#include "world_test_support.h"

namespace emulator::testing {
namespace {

// Half a step of the depth is rounding to nearest; 16-bit inputs carry their
// own small quantisation, float only rounding noise.
double tolerance(PF_PixelFormat format) {
    // In numbers, 8 bits allow about 0.00196, with 1e-9 added so that an exact tie does not fail
    // on double rounding; 16 bits allow two steps of 1/32768, about 0.00006. The float format
    // takes the default branch.
    switch (format) {
        case PF_PixelFormat_ARGB32: return 0.5 / 255 + 1e-9;
        case PF_PixelFormat_ARGB64: return 2.0 / PF_MAX_CHAN16;
        default: return 1e-5;
    }
}

// The mode is zeroed first, so fields not set here reach transferRect as 0. Opacity must lie in 0
// to 255: the cast to an unsigned byte would turn 256 into 0.
PF_CompositeMode modeOf(PF_TransferMode xfer, int opacity) {
    PF_CompositeMode m{};
    m.xfer = xfer;
    m.opacity = static_cast<A_u_char>(opacity);
    return m;
}

// About 0.50196, not 0.5. Expected values are built from it because 0.5 would be off by about
// 0.002, more than the tolerance of any depth.
constexpr double h = 128.0 / 255;  // the 8-bit "half" alpha

// One source pixel composed with one destination pixel. The expected colour is straight, not
// premultiplied, and is the exact result before rounding to a depth.
struct OverCase {
    const char* name;
    PF_Pixel src, dst;  // alpha, red, green, blue
    int opacity;
    PF_TransferMode xfer;
    PF_ModeFlags flags;
    Argb expected;
};

const OverCase overCases[] = {
    {"opaque over opaque", {255, 200, 100, 50}, {255, 0, 0, 255}, 255, PF_Xfer_IN_FRONT, PF_MF_Alpha_STRAIGHT,
     {1, 200 / 255.0, 100 / 255.0, 50 / 255.0}},
    // The transparent destination's colour carries no weight.
    {"half over transparent", {128, 255, 0, 0}, {0, 9, 9, 9}, 255, PF_Xfer_IN_FRONT, PF_MF_Alpha_STRAIGHT,
     {h, 1, 0, 0}},
    {"half over opaque", {128, 255, 0, 0}, {255, 0, 0, 255}, 255, PF_Xfer_IN_FRONT, PF_MF_Alpha_STRAIGHT,
     {1, h, 0, 1 - h}},
    // 191.75 and 84.78 in 8 bits: truncating instead of rounding shows here.
    {"half over half", {128, 255, 0, 0}, {128, 0, 0, 255}, 255, PF_Xfer_IN_FRONT, PF_MF_Alpha_STRAIGHT,
     {h + h * (1 - h), h / (h + h * (1 - h)), 0, h * (1 - h) / (h + h * (1 - h))}},
    {"opacity scales the source", {255, 255, 255, 255}, {255, 0, 0, 0}, 128, PF_Xfer_IN_FRONT, PF_MF_Alpha_STRAIGHT,
     {1, h, h, h}},
    {"opacity zero leaves the destination", {255, 255, 255, 255}, {200, 10, 20, 30}, 0, PF_Xfer_IN_FRONT,
     PF_MF_Alpha_STRAIGHT, {200 / 255.0, 10 / 255.0, 20 / 255.0, 30 / 255.0}},
    {"transparent source leaves the destination", {0, 255, 255, 255}, {255, 10, 20, 30}, 255, PF_Xfer_IN_FRONT,
     PF_MF_Alpha_PREMUL, {1, 10 / 255.0, 20 / 255.0, 30 / 255.0}},
    {"nothing over nothing is transparent black", {0, 5, 5, 5}, {0, 7, 7, 7}, 255, PF_Xfer_IN_FRONT,
     PF_MF_Alpha_STRAIGHT, {0, 0, 0, 0}},
    {"behind an opaque destination", {255, 255, 0, 0}, {255, 0, 0, 255}, 255, PF_Xfer_BEHIND, PF_MF_Alpha_STRAIGHT,
     {1, 0, 0, 1}},
    {"behind a half destination", {255, 255, 0, 0}, {128, 0, 0, 255}, 255, PF_Xfer_BEHIND, PF_MF_Alpha_STRAIGHT,
     {1, 1 - h, 0, h}},
    {"behind a transparent destination", {128, 0, 255, 0}, {0, 50, 50, 50}, 255, PF_Xfer_BEHIND,
     PF_MF_Alpha_STRAIGHT, {h, 0, 1, 0}},
    // A grey 50 % pixel, premultiplied, lands straight; read straight it is darker.
    {"premultiplied grey comes out straight", {128, 64, 64, 64}, {0, 0, 0, 0}, 255, PF_Xfer_IN_FRONT,
     PF_MF_Alpha_PREMUL, {h, 0.5, 0.5, 0.5}},
    {"straight grey stays as it is", {128, 64, 64, 64}, {0, 0, 0, 0}, 255, PF_Xfer_IN_FRONT, PF_MF_Alpha_STRAIGHT,
     {h, 64 / 255.0, 64 / 255.0, 64 / 255.0}},
    // Unpremultiplying uses the pixel's own alpha, before opacity.
    {"premultiplied with opacity", {128, 64, 64, 64}, {255, 0, 0, 0}, 128, PF_Xfer_IN_FRONT, PF_MF_Alpha_PREMUL,
     {1, 0.5 * h * h, 0.5 * h * h, 0.5 * h * h}},
    {"premultiplied behind", {128, 64, 0, 0}, {128, 0, 0, 255}, 255, PF_Xfer_BEHIND, PF_MF_Alpha_PREMUL,
     {h + h * (1 - h), 0.5 * h * (1 - h) / (h + h * (1 - h)), 0, h / (h + h * (1 - h))}},
};

TEST(TransferRect, ComposesOnePixelInEveryDepth) {
    for (PF_PixelFormat format : allFormats) {
        for (const OverCase& c : overCases) {
            SCOPED_TRACE(std::string(depthName(format)) + ": " + c.name);
            // The worlds are created uncleared, so both pixels must be set before the call.
            OwnedWorld src = OwnedWorld::create(1, 1, format, false);
            OwnedWorld dst = OwnedWorld::create(1, 1, format, false);
            setPixel8(src, 0, 0, c.src);
            setPixel8(dst, 0, 0, c.dst);
            // The null rect stands for the whole source. A failed assertion here ends the whole
            // test, so later rows and formats do not run.
            ASSERT_EQ(PF_Err_NONE, transferRect(src.world(), format, nullptr, modeOf(c.xfer, c.opacity), c.flags, 0,
                                                0, dst.world(), format));
            const Argb got = pixelAt(dst, 0, 0);
            const double tol = tolerance(format);
            EXPECT_NEAR(c.expected.a, got.a, tol) << describe(got);
            EXPECT_NEAR(c.expected.r, got.r, tol) << describe(got);
            EXPECT_NEAR(c.expected.g, got.g, tol) << describe(got);
            EXPECT_NEAR(c.expected.b, got.b, tol) << describe(got);
        }
    }
}

// Float worlds hold colour past white; compositing must not clip it.
TEST(TransferRect, FloatKeepsOverbrightColour) {
    // The opaque source covers the cleared destination completely, so red must arrive as 4.0;
    // clipping at white would give 1.0.
    OwnedWorld src = OwnedWorld::create(1, 1, PF_PixelFormat_ARGB128, true);
    OwnedWorld dst = OwnedWorld::create(1, 1, PF_PixelFormat_ARGB128, true);
    src.at<PF_PixelFloat>(0, 0) = PF_PixelFloat{1.0f, 4.0f, 0.5f, 0.0f};
    ASSERT_EQ(PF_Err_NONE, transferRect(src.world(), PF_PixelFormat_ARGB128, nullptr, modeOf(PF_Xfer_IN_FRONT, 255),
                                        PF_MF_Alpha_STRAIGHT, 0, 0, dst.world(), PF_PixelFormat_ARGB128));
    EXPECT_FLOAT_EQ(4.0f, dst.at<PF_PixelFloat>(0, 0).red);
}

// One placement of the source. The rect is half-open and is read only when wholeSource is false;
// otherwise a null pointer is passed. destX and destY say where the rect's left top corner lands
// in the view, even when that corner lies outside the source.
struct PlacementCase {
    const char* name;
    bool wholeSource;
    PF_Rect srcRect;
    int destX, destY;
};

// A 4x3 opaque source whose every pixel differs, placed on a 5x4 view into a
// grey canvas: each view pixel either shows the source pixel mapped onto it or
// keeps its grey, and the canvas around the view stays grey.
TEST(TransferRect, PlacesTheSourceRectAndClipsToBothWorlds) {
    // Clipping must not move the pixels that remain. In "negative destination", view (0,0) shows
    // source (2,1). In "rect partly outside the source", corner (-1,-2) lands on (1,1), so source
    // (0,0) appears at view (2,3) and only view row 3, columns 2 to 4, is covered. The last two
    // cases draw nothing and still return success.
    const PlacementCase cases[] = {
        {"whole source at the origin", true, {}, 0, 0},
        {"sub-rect moved", false, {1, 1, 3, 3}, 2, 1},
        {"negative destination", false, {0, 0, 4, 3}, -2, -1},
        {"past the destination's edge", false, {0, 0, 4, 3}, 3, 2},
        {"rect partly outside the source", false, {-1, -2, 6, 2}, 1, 1},
        {"entirely off the destination", false, {0, 0, 4, 3}, 7, 0},
        {"empty rect", false, {2, 2, 2, 3}, 0, 0},
    };
    // Source red is 0, 60, 120 or 180 and green is 0, 100 or 200, so 90 never matches a source
    // pixel in either channel.
    const PF_Pixel grey{255, 90, 90, 90};
    const int border = 2;
    for (PF_PixelFormat format : allFormats) {
        for (const PlacementCase& c : cases) {
            SCOPED_TRACE(std::string(depthName(format)) + ": " + c.name);
            OwnedWorld src = OwnedWorld::create(4, 3, format, false);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    setPixel8(src, x, y, PF_Pixel{255, static_cast<A_u_char>(x * 60), static_cast<A_u_char>(y * 100), 7});
            OwnedWorld canvas = OwnedWorld::create(5 + 2 * border, 4 + 2 * border, format, false);
            for (int y = 0; y < canvas.height(); ++y)
                for (int x = 0; x < canvas.width(); ++x) setPixel8(canvas, x, y, grey);
            // Taken before the call and at the depth's own precision, so kept pixels can be
            // compared to within 1e-6.
            const Argb greyAtDepth = pixelAt(canvas, 0, 0);
            // The view shares the canvas's pixels, so a write outside its 5x4 area lands in the
            // border and is found below.
            PF_EffectWorld dst = viewOf(canvas, PF_Rect{border, border, border + 5, border + 4});

            const PF_Rect whole{0, 0, 4, 3};
            const PF_Rect r = c.wholeSource ? whole : c.srcRect;
            ASSERT_EQ(PF_Err_NONE, transferRect(src.world(), format, c.wholeSource ? nullptr : &c.srcRect,
                                                modeOf(PF_Xfer_IN_FRONT, 255), PF_MF_Alpha_STRAIGHT, c.destX, c.destY,
                                                dst, format));
            for (int cy = 0; cy < canvas.height(); ++cy) {
                for (int cx = 0; cx < canvas.width(); ++cx) {
                    // View coordinates, negative in the left and top border.
                    const int x = cx - border, y = cy - border;
                    // The placement run backwards, from a view pixel to the source pixel it should
                    // show. For the moved sub-rect, view (2,1) gives 2 - 2 + 1 = 1 and 1 - 1 + 1 =
                    // 1.
                    const int sx = x - c.destX + r.left, sy = y - c.destY + r.top;
                    // Covered means inside the view, inside the rect and inside the 4x3 source,
                    // all three at once.
                    const bool covered = x >= 0 && x < 5 && y >= 0 && y < 4 && sx >= std::max(r.left, 0) &&
                                         sx < std::min(r.right, 4) && sy >= std::max(r.top, 0) &&
                                         sy < std::min(r.bottom, 3);
                    const Argb want = covered ? pixelAt(src, sx, sy) : greyAtDepth;
                    const Argb got = pixelAt(canvas, cx, cy);
                    // Red encodes the source column and green the row, so these two channels
                    // identify the pixel.
                    EXPECT_NEAR(want.r, got.r, 1e-6) << "at view " << x << "," << y;
                    EXPECT_NEAR(want.g, got.g, 1e-6) << "at view " << x << "," << y;
                }
            }
        }
    }
}

TEST(TransferRect, RefusesWhatItDoesNotSupportAndLeavesTheDestination) {
    // The format is the one declared to transferRect for the destination; the world itself is
    // 8-bit in every case.
    struct Refusal {
        const char* name;
        PF_TransferMode xfer;
        PF_ModeFlags flags;
        PF_PixelFormat dstFormat;
    };
    // Each case has one unsupported argument and keeps the others valid, so a refusal can be
    // traced to that argument.
    const Refusal cases[] = {
        {"copy mode", PF_Xfer_COPY, PF_MF_Alpha_STRAIGHT, PF_PixelFormat_ARGB32},
        {"add mode", PF_Xfer_ADD, PF_MF_Alpha_STRAIGHT, PF_PixelFormat_ARGB32},
        {"unknown flags", PF_Xfer_IN_FRONT, 7, PF_PixelFormat_ARGB32},
        {"formats differ", PF_Xfer_IN_FRONT, PF_MF_Alpha_STRAIGHT, PF_PixelFormat_ARGB64},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedWorld src = OwnedWorld::create(2, 2, PF_PixelFormat_ARGB32, false);
        OwnedWorld dst = OwnedWorld::create(2, 2, PF_PixelFormat_ARGB32, false);
        fillWorld(src.world(), PF_PixelFormat_ARGB32, nullptr, nullptr);
        // A copy, not a reference: the destination is not cleared, so what it held can only be
        // known by reading it before the call.
        const PF_Pixel before = dst.at<PF_Pixel>(1, 1);
        EXPECT_EQ(PF_Err_BAD_CALLBACK_PARAM, transferRect(src.world(), PF_PixelFormat_ARGB32, nullptr,
                                                          modeOf(c.xfer, 255), c.flags, 0, 0, dst.world(), c.dstFormat));
        EXPECT_EQ(before.red, dst.at<PF_Pixel>(1, 1).red);
        EXPECT_EQ(before.alpha, dst.at<PF_Pixel>(1, 1).alpha);
    }
}

}  // namespace
}  // namespace emulator::testing
