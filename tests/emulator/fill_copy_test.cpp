#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "emulator/worlds/compositing.h"
#include "emulator/worlds/owned_world.h"
#include "world_test_support.h"

namespace emulator::testing {
namespace {

TEST(FillWorld, NullColourAndRectClearTheWholeNoisyWorld) {
    for (PF_PixelFormat format : allFormats) {
        SCOPED_TRACE(depthName(format));
        // Uncleared on purpose: a fill that missed a pixel would leave its old content to differ
        // from the cleared world below.
        OwnedWorld w = OwnedWorld::create(7, 5, format, false);
        fillWorld(w.world(), format, nullptr, nullptr);
        OwnedWorld cleared = OwnedWorld::create(7, 5, format, true);
        EXPECT_EQ(0.0, maxDifference(w, cleared));
    }
}

// The 8-bit colour scales to the depth: 8 to 16 bits as v * 32768 / 255 rounded.
TEST(FillWorld, ScalesTheColourAndClipsTheRect) {
    // Green 1 is the telling value: 32768 / 255 is 128.502, which rounds to 129 but truncates to
    // 128. Red 128 gives 16448.25, so 16448, and alpha 255 gives exactly 32768.
    const PF_Pixel colour{255, 128, 1, 0};
    OwnedWorld w16 = OwnedWorld::create(4, 4, PF_PixelFormat_ARGB64, true);
    // After clipping to the 4x4 world, columns 2 and 3 of rows 0 and 1 remain.
    const PF_Rect rect{2, -3, 9, 2};  // runs off the top and the right
    fillWorld(w16.world(), PF_PixelFormat_ARGB64, &colour, &rect);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const PF_Pixel16& p = w16.at<PF_Pixel16>(x, y);
            const bool inside = x >= 2 && y < 2;
            EXPECT_EQ(inside ? 32768 : 0, p.alpha) << x << "," << y;
            EXPECT_EQ(inside ? 16448 : 0, p.red) << x << "," << y;
            EXPECT_EQ(inside ? 129 : 0, p.green) << x << "," << y;
        }
    }
    // In float the channel is simply v / 255. The last pixel is read, so the null rect must have
    // reached the end of the row.
    OwnedWorld wf = OwnedWorld::create(2, 1, PF_PixelFormat_ARGB128, true);
    fillWorld(wf.world(), PF_PixelFormat_ARGB128, &colour, nullptr);
    EXPECT_FLOAT_EQ(1.0f, wf.at<PF_PixelFloat>(1, 0).alpha);
    EXPECT_FLOAT_EQ(128 / 255.0f, wf.at<PF_PixelFloat>(1, 0).red);
}

// Red tells the column and green the row, ten steps apart. Alpha is 255 so that even pixel (0,0),
// with red and green at 0, differs from a cleared destination. Columns and rows must stay at 25 or
// below to fit a byte.
void paintGradient(OwnedWorld& w) {
    for (int y = 0; y < w.height(); ++y)
        for (int x = 0; x < w.width(); ++x)
            setPixel8(w, x, y, PF_Pixel{255, static_cast<A_u_char>(10 * x), static_cast<A_u_char>(10 * y), 3});
}

TEST(CopyWorld, CopiesRectsAndClips) {
    // When whole is true both rects are passed as null and the two stored here are ignored.
    struct CopyCase {
        const char* name;
        bool whole;
        PF_Rect srcRect, dstRect;
    };
    // Clipping on one side must clip the other by the same amount. "Destination past the edge"
    // leaves 2x2 pixels, view columns 4 and 5 of rows 3 and 4. "Source past the edge" starts at
    // column -2, so source (0,3) lands at view (2,0), and only columns 2 to 4 of rows 0 and 1 are
    // written.
    const CopyCase cases[] = {
        {"whole worlds", true, {}, {}},
        {"rect to another place", false, {1, 1, 4, 3}, {3, 0, 6, 2}},
        {"destination past the edge", false, {0, 0, 4, 4}, {4, 3, 8, 7}},
        {"source past the edge", false, {-2, 3, 3, 7}, {0, 0, 5, 4}},
    };
    for (PF_PixelFormat format : allFormats) {
        for (const CopyCase& c : cases) {
            SCOPED_TRACE(std::string(depthName(format)) + ": " + c.name);
            OwnedWorld src = OwnedWorld::create(6, 5, format, false);
            paintGradient(src);
            // The destination is a view into a cleared canvas, so stray writes show.
            const int border = 2;
            OwnedWorld canvas = OwnedWorld::create(6 + 2 * border, 5 + 2 * border, format, true);
            PF_EffectWorld dst = viewOf(canvas, PF_Rect{border, border, border + 6, border + 5});
            ASSERT_EQ(PF_Err_NONE, copyWorld(src.world(), dst, format, c.whole ? nullptr : &c.srcRect,
                                             c.whole ? nullptr : &c.dstRect));
            // Null rects mean the full 6x5 area, spelled out here so one formula serves every
            // case.
            const PF_Rect s = c.whole ? PF_Rect{0, 0, 6, 5} : c.srcRect;
            const PF_Rect d = c.whole ? PF_Rect{0, 0, 6, 5} : c.dstRect;
            for (int cy = 0; cy < canvas.height(); ++cy) {
                for (int cx = 0; cx < canvas.width(); ++cx) {
                    const int x = cx - border, y = cy - border;
                    const int sx = x - d.left + s.left, sy = y - d.top + s.top;
                    // A pixel is copied only if it lies in the view and in the destination rect,
                    // and its source position lies in the source world.
                    const bool copied = x >= 0 && x < 6 && y >= 0 && y < 5 && x >= d.left && x < d.right &&
                                        y >= d.top && y < d.bottom && sx >= 0 && sx < 6 && sy >= 0 && sy < 5;
                    const auto got = pixelAt(canvas, cx, cy);
                    const auto want = copied ? pixelAt(src, sx, sy) : Argb{0, 0, 0, 0};
                    // Exact comparison is right here: both worlds have the same depth, so a copy
                    // involves no conversion.
                    EXPECT_EQ(want.a, got.a) << x << "," << y;
                    EXPECT_EQ(want.r, got.r) << x << "," << y;
                    EXPECT_EQ(want.g, got.g) << x << "," << y;
                }
            }
        }
    }
}

TEST(CopyWorld, RectsOfDifferentSizesAreRefused) {
    OwnedWorld src = OwnedWorld::create(4, 4, PF_PixelFormat_ARGB32, false);
    OwnedWorld dst = OwnedWorld::create(3, 4, PF_PixelFormat_ARGB32, false);
    const PF_Rect small{0, 0, 2, 2}, large{0, 0, 3, 2};
    // Null rects take the worlds' own sizes, 4x4 and 3x4, so they are refused just as the explicit
    // 2x2 and 3x2 rects are.
    EXPECT_EQ(PF_Err_BAD_CALLBACK_PARAM, copyWorld(src.world(), dst.world(), PF_PixelFormat_ARGB32, nullptr, nullptr));
    EXPECT_EQ(PF_Err_BAD_CALLBACK_PARAM, copyWorld(src.world(), dst.world(), PF_PixelFormat_ARGB32, &small, &large));
}

// Copying a world onto itself, shifted down, must not smear already-copied rows.
TEST(CopyWorld, OverlappingCopyWithinOneWorld) {
    OwnedWorld w = OwnedWorld::create(3, 4, PF_PixelFormat_ARGB32, false);
    paintGradient(w);
    const PF_Rect s{0, 0, 3, 3}, d{0, 1, 3, 4};
    // Rows 0 to 2 move to rows 1 to 3. Copying from the top down would overwrite row 1 before it
    // was read and spread row 0 over everything.
    ASSERT_EQ(PF_Err_NONE, copyWorld(w.world(), w.world(), PF_PixelFormat_ARGB32, &s, &d));
    // Row y must hold what row y - 1 held before: green 0, 10 and 20. A smeared copy would give 0
    // in all three.
    for (int y = 1; y < 4; ++y) EXPECT_EQ(10 * (y - 1), w.at<PF_Pixel>(2, y).green) << y;
}

// Words as the rasteriser stores them: A in the top byte, premultiplied R, G, B.
std::uint32_t word(unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; }

TEST(WritePremultipliedArgb32, UnpremultipliesWithRoundingInEveryDepth) {
    // The expected pixel for one word, written out for each depth because each rounds separately.
    struct Expect {
        PF_Pixel p8;
        PF_Pixel16 p16;
        PF_PixelFloat pf;
    };
    // One row, padded stride; 64/128 is 127.5 in 8 bits, which rounds up.
    const std::vector<std::uint32_t> words = {word(0, 0, 0, 0), word(255, 200, 100, 50), word(128, 64, 64, 0),
                                              word(51, 10, 20, 51), 0xDEADBEEF};
    // The colour is divided by alpha directly at the target depth. For word (128, 64, 64, 0), 16
    // bits expect 64/128 * 32768 = 16384; going through the 8-bit result 128 would give 16448. For
    // (51, 10, 20, 51), red is 10 * 255 / 51 = 50, and the 16-bit alpha 6553.6 rounds to 6554.
    const Expect expected[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{255, 200, 100, 50}, {32768, 25700, 12850, 6425}, {1, 200 / 255.0f, 100 / 255.0f, 50 / 255.0f}},
        {{128, 128, 128, 0}, {16448, 16384, 16384, 0}, {128 / 255.0f, 0.5f, 0.5f, 0}},
        {{51, 50, 100, 255}, {6554, 6425, 12850, 32768}, {0.2f, 10 / 51.0f, 20 / 51.0f, 1}},
    };
    // The stride is in bytes: five words make 20, while only four are pixels. The fifth is row
    // padding.
    const int width = 4, stride = static_cast<int>(words.size() * 4);
    const auto* data = reinterpret_cast<const unsigned char*>(words.data());
    for (PF_PixelFormat format : allFormats) {
        SCOPED_TRACE(depthName(format));
        // One row taller than the image, so the second row shows whether the conversion writes
        // more rows than it was given.
        OwnedWorld w = OwnedWorld::create(width, 2, format, false);
        const Argb untouched = pixelAt(w, 0, 1);
        writePremultipliedArgb32(data, stride, width, 1, w.world(), format);
        for (int x = 0; x < width; ++x) {
            SCOPED_TRACE(x);
            const Expect& e = expected[x];
            // The pixel type given to at must match the world's format, hence one branch for each
            // depth.
            if (format == PF_PixelFormat_ARGB32) {
                const PF_Pixel& p = w.at<PF_Pixel>(x, 0);
                EXPECT_EQ(e.p8.alpha, p.alpha);
                EXPECT_EQ(e.p8.red, p.red);
                EXPECT_EQ(e.p8.green, p.green);
                EXPECT_EQ(e.p8.blue, p.blue);
            } else if (format == PF_PixelFormat_ARGB64) {
                const PF_Pixel16& p = w.at<PF_Pixel16>(x, 0);
                EXPECT_EQ(e.p16.alpha, p.alpha);
                EXPECT_EQ(e.p16.red, p.red);
                EXPECT_EQ(e.p16.green, p.green);
                EXPECT_EQ(e.p16.blue, p.blue);
            } else {
                const PF_PixelFloat& p = w.at<PF_PixelFloat>(x, 0);
                EXPECT_FLOAT_EQ(e.pf.alpha, p.alpha);
                EXPECT_FLOAT_EQ(e.pf.red, p.red);
                EXPECT_FLOAT_EQ(e.pf.green, p.green);
                EXPECT_FLOAT_EQ(e.pf.blue, p.blue);
            }
        }
        EXPECT_EQ(untouched.r, pixelAt(w, 0, 1).r) << "rows past the image stay";
    }
}

// The layout assumption checked against the rasteriser itself.
TEST(WritePremultipliedArgb32, ReadsWhatCairoPaints) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
    cairo_t* cr = cairo_create(surface);
    // Cairo takes straight colour and stores it premultiplied: red and alpha become about 128 and
    // blue about 64.
    cairo_set_source_rgba(cr, 1.0, 0.0, 0.5, 0.5);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(surface);
    OwnedWorld w = OwnedWorld::create(3, 2, PF_PixelFormat_ARGB32, false);
    // Cairo chooses the stride itself, so it is asked for and not computed from the width.
    writePremultipliedArgb32(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), 3, 2,
                             w.world(), PF_PixelFormat_ARGB32);
    // The pixel data belongs to the surface, so it may be released only after the conversion has
    // read it.
    cairo_surface_destroy(surface);
    // The last pixel of the last row is right only if rows are stepped by the stride.
    const PF_Pixel& p = w.at<PF_Pixel>(2, 1);
    EXPECT_NEAR(128, p.alpha, 1);
    // Red is exact because its stored value equals the stored alpha, so the division gives full
    // intensity whichever way cairo rounded 127.5.
    EXPECT_EQ(255, p.red);
    EXPECT_EQ(0, p.green);
    // The wider margin comes from dividing by a half alpha: one step in the stored blue becomes
    // two steps in the result.
    EXPECT_NEAR(128, p.blue, 2);
}

}  // namespace
}  // namespace emulator::testing
