// cairoContext against the emulator's host: the handle and its
// failures, the copy in all three depths, bad formats, failed surfaces.
#include "raster/cairo_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "cairo_context_fixture.h"

namespace effect::testing {
namespace {

// The exact text expected on stdout, newline included, so the output of two calls is this string
// twice.
const char badFormatMessage[] = "Error: Cairo Copy passed bad PF_PixelFormat\n";

// The inner scope ends the context's life, so the unlock and dispose counted after it are the
// destructor's work.
TEST_F(CairoContextTest, HoldsALockedFourByteHandleAndStartsWhiteAtTenPercent) {
    {
        cairoContext context(16, 8, &*suites, &in, PF_PixelFormat_ARGB32);
        EXPECT_TRUE(context.valid);
        EXPECT_NE(context.handle, nullptr);
        EXPECT_NE(context.handleData, nullptr);
        EXPECT_EQ(context.inData, &in);
        EXPECT_EQ(context.pixelFormat, PF_PixelFormat_ARGB32);
        EXPECT_TRUE(context.surfaceUsable());
        EXPECT_EQ(cairo_image_surface_get_format(context.surface), CAIRO_FORMAT_ARGB32);
        EXPECT_EQ(cairo_image_surface_get_width(context.surface), 16);
        EXPECT_EQ(cairo_image_surface_get_height(context.surface), 8);
        EXPECT_EQ(cairo_get_target(context.cr), context.surface.get());
        double r, g, b, a;
        ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(context.cr), &r, &g, &b, &a), CAIRO_STATUS_SUCCESS);
        // Compared exactly: the constructor's colour has to come back as the same doubles, 0.1
        // included.
        EXPECT_EQ(r, 1.0);
        EXPECT_EQ(g, 1.0);
        EXPECT_EQ(b, 1.0);
        EXPECT_EQ(a, 0.1);
        EXPECT_EQ(cairo_get_line_width(context.cr), 5.0);
        EXPECT_EQ(cairo_get_line_cap(context.cr), CAIRO_LINE_CAP_BUTT);
        EXPECT_EQ(cairo_get_line_join(context.cr), CAIRO_LINE_JOIN_MITER);
        EXPECT_EQ(countInked(context.surface), 0);  // a fresh surface is transparent

        const auto news = host.callLog().calls("host_new_handle");
        // An ASSERT, since the next line indexes the first entry.
        ASSERT_EQ(news.size(), 1u);
        EXPECT_EQ(news[0].detail, "4");
        EXPECT_EQ(calls("host_lock_handle"), 1);
        // The ledger must show something held while the context lives; otherwise the clean check
        // in TearDown would prove nothing.
        EXPECT_FALSE(host.ledger().outstanding().empty());
    }
    EXPECT_EQ(calls("host_unlock_handle"), 1);
    EXPECT_EQ(calls("host_dispose_handle"), 1);
}

// The converter examples through cairoCopy: opaque white; A = 128, R = 64;
// A = 1, R = 1; transparent over (200, 10, 20, 30).
class CairoCopyExamples : public CairoContextTest {
protected:
    // Sets three premultiplied surface pixels and leaves the fourth as the fresh surface has it,
    // transparent. The world is filled with `before` first, so the caller can see which channels
    // the copy wrote. One copy must make exactly one iterate call, which holds because each test
    // has its own host and calls this once.
    template <typename Pixel>
    void copyInto(PF_PixelFormat format, TestWorld<Pixel>& world, const Pixel& before) {
        cairoContext context(4, 1, &*suites, &in, format);
        setSurfacePixel(context.surface, 0, 0, argb(255, 255, 255, 255));
        setSurfacePixel(context.surface, 1, 0, argb(128, 64, 0, 0));
        setSurfacePixel(context.surface, 2, 0, argb(1, 1, 0, 0));
        world.fill(before);
        context.cairoCopy(&world.world, &*suites);
        EXPECT_TRUE(world.paddingUntouched());
        EXPECT_EQ(calls("AEGP_IterateGeneric"), 1);
    }
};

// Colour is divided by alpha and cut down, not rounded: 64 * 255 / 128 = 127.5 gives 127, and 1 *
// 255 / 1 gives 255. Where the surface is transparent, only alpha is written, so the old 10, 20,
// 30 stay.
TEST_F(CairoCopyExamples, EightBit) {
    TestWorld<PF_Pixel> world(4, 1, 8);
    copyInto<PF_Pixel>(PF_PixelFormat_ARGB32, world, {200, 10, 20, 30});
    const PF_Pixel white = world.at(0, 0), half = world.at(1, 0), faint = world.at(2, 0), empty = world.at(3, 0);
    EXPECT_EQ(std::memcmp(&white, "\xff\xff\xff\xff", 4), 0);
    EXPECT_EQ(half.alpha, 128);
    EXPECT_EQ(half.red, 127);
    EXPECT_EQ(faint.red, 255);
    EXPECT_EQ(empty.alpha, 0);
    EXPECT_EQ(empty.red, 10);
    EXPECT_EQ(empty.green, 20);
    EXPECT_EQ(empty.blue, 30);
}

// Full scale is 32767. The values agree with rounding 8-bit results to the nearest step: alpha 128
// * 32767 / 255 = 16447.75 gives 16448, and red, already cut to 127, gives 16319.25 and so 16319.
// Unlike the 8-bit copy, a transparent source pixel leaves the old alpha of 200 as well.
TEST_F(CairoCopyExamples, SixteenBit) {
    TestWorld<PF_Pixel16> world(4, 1, 8);
    copyInto<PF_Pixel16>(PF_PixelFormat_ARGB64, world, {200, 10, 20, 30});
    EXPECT_EQ(world.at(0, 0).alpha, 32767);
    EXPECT_EQ(world.at(0, 0).blue, 32767);
    EXPECT_EQ(world.at(1, 0).alpha, 16448);
    EXPECT_EQ(world.at(1, 0).red, 16319);
    EXPECT_EQ(world.at(2, 0).red, 32767);
    EXPECT_EQ(world.at(3, 0).alpha, 200);
    EXPECT_EQ(world.at(3, 0).red, 10);
    EXPECT_EQ(world.at(3, 0).blue, 30);
}

// Red is not cut to 127 first, which would give about 0.498: it is 64 / 128 in float arithmetic,
// landing one step below 0.5. The exact comparison therefore also fixes the order of the
// operations. As with 16 bits, a transparent pixel keeps its old alpha, here 200, even though that
// is far above 1.
TEST_F(CairoCopyExamples, Float) {
    TestWorld<PF_PixelFloat> world(4, 1, 8);
    copyInto<PF_PixelFloat>(PF_PixelFormat_ARGB128, world, {200, 10, 20, 30});
    EXPECT_EQ(world.at(0, 0).alpha, 1.0f);
    EXPECT_EQ(world.at(0, 0).green, 1.0f);
    EXPECT_EQ(world.at(1, 0).alpha, 0.50196081f);
    EXPECT_EQ(world.at(1, 0).red, 0.49999997f);
    EXPECT_EQ(world.at(3, 0).alpha, 200.0f);
    EXPECT_EQ(world.at(3, 0).red, 10.0f);
}

TEST_F(CairoContextTest, DrawingReachesTheWorld) {
    cairoContext context(20, 10, &*suites, &in, PF_PixelFormat_ARGB32);
    cairo_set_source_rgba(context.cr, 0, 0, 1, 1);
    // The edges lie on whole pixels, so no antialiasing blurs them and each pixel is either 0 or
    // 255.
    cairo_rectangle(context.cr, 5, 2, 4, 3);
    cairo_fill(context.cr);
    TestWorld<PF_Pixel> world(20, 10, 16);
    world.fill({0, 0, 0, 0});
    context.cairoCopy(&world.world, &*suites);
    EXPECT_TRUE(world.paddingUntouched());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // Half-open ranges: x from 5 with width 4 covers columns 5 to 8, and y from 2 with
            // height 3 covers rows 2 to 4.
            const bool inside = x >= 5 && x < 9 && y >= 2 && y < 5;
            EXPECT_EQ(world.at(x, y).alpha, inside ? 255 : 0) << x << "," << y;
            EXPECT_EQ(world.at(x, y).blue, inside ? 255 : 0) << x << "," << y;
        }
}

TEST_F(CairoContextTest, ZeroWidthOrHeightLeavesTheWorldUntouched) {
    // There is no pixel to look up when a side is zero, so the world's bytes are compared instead.
    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
        cairoContext context(w, h, &*suites, &in, PF_PixelFormat_ARGB64);
        TestWorld<PF_Pixel16> world(w, h, 8);
        const std::vector<unsigned char> before = world.bytes();
        context.cairoCopy(&world.world, &*suites);
        EXPECT_EQ(world.bytes(), before) << w << "x" << h;
    }
}

TEST_F(CairoContextTest, BadFormatPrintsOncePerCallAndLeavesTheWorld) {
    for (PF_PixelFormat format : {PF_PixelFormat(PF_PixelFormat_INVALID), PF_PixelFormat(0), PF_PixelFormat(12345)}) {
        // Construction accepts an unknown format; it is the copy that rejects it.
        cairoContext context(3, 2, &*suites, &in, static_cast<int>(format));
        cairo_set_source_rgba(context.cr, 1, 0, 0, 1);
        // Opaque red differs from the world's fill, so a copy that went ahead would show in the
        // bytes.
        cairo_paint(context.cr);
        TestWorld<PF_Pixel> world(3, 2, 4);
        world.fill({200, 10, 20, 30});
        const std::vector<unsigned char> before = world.bytes();
        ::testing::internal::CaptureStdout();
        context.cairoCopy(&world.world, &*suites);
        const std::string once = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(once, badFormatMessage);
        ::testing::internal::CaptureStdout();
        // Two more calls must print two more messages: the report is not silenced after the first.
        context.cairoCopy(&world.world, &*suites);
        context.cairoCopy(&world.world, &*suites);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(badFormatMessage) + badFormatMessage);
        EXPECT_EQ(world.bytes(), before);
    }
    // The format is rejected before any iteration starts, for all three values.
    EXPECT_EQ(calls("AEGP_IterateGeneric"), 0);
}

TEST_F(CairoContextTest, HandleNotAllocatedStillFreesEverything) {
    // Armed before the context exists, because the constructor is what asks for the handle.
    host.faults().failCall("host_new_handle", 1, PF_Err_OUT_OF_MEMORY);
    {
        cairoContext context(8, 8, &*suites, &in, PF_PixelFormat_ARGB32);
        EXPECT_FALSE(context.valid);
        EXPECT_EQ(context.handle, nullptr);
        // Still drawn into and copied.
        cairo_set_source_rgba(context.cr, 0, 1, 0, 1);
        cairo_paint(context.cr);
        TestWorld<PF_Pixel> world(8, 8);
        context.cairoCopy(&world.world, &*suites);
        // The last pixel of the 8 by 8 world, which shows that the copy ran to the end although
        // `valid` is false.
        EXPECT_EQ(world.at(7, 7).green, 255);
    }
    // Without a handle there is nothing to lock, so the lock must not even be tried, and the
    // destructor has nothing to return.
    EXPECT_EQ(calls("host_lock_handle"), 0);
    EXPECT_EQ(calls("host_unlock_handle"), 0);
    EXPECT_EQ(calls("host_dispose_handle"), 0);
}

// The handle exists but was never locked, so the destructor must dispose of it without an unlock
// that has no matching lock.
TEST_F(CairoContextTest, HandleNotLockedIsDisposedWithoutUnlock) {
    host.faults().failCall("host_lock_handle", 1, PF_Err_OUT_OF_MEMORY);
    {
        cairoContext context(8, 8, &*suites, &in, PF_PixelFormat_ARGB32);
        EXPECT_FALSE(context.valid);
        EXPECT_NE(context.handle, nullptr);
        EXPECT_EQ(context.handleData, nullptr);
    }
    EXPECT_EQ(calls("host_unlock_handle"), 0);
    EXPECT_EQ(calls("host_dispose_handle"), 1);
}

// When a constructor throws, the object's own destructor does not run, so the surface and context
// have to be freed some other way. The error arrives as a plain PF_Err value, hence the catch by
// that type.
TEST_F(CairoContextTest, WithheldHandleSuiteThrowsAndFreesTheCairoObjects) {
    host.faults().withholdSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
    try {
        cairoContext context(64, 64, &*suites, &in, PF_PixelFormat_ARGB32);
        ADD_FAILURE() << "no throw";
    } catch (PF_Err err) {
        EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
    }
    EXPECT_EQ(calls("host_new_handle"), 0);
    // The surface and context made before the throw are freed (the asan build checks).
}

// The destructor cannot reach the PF Handle Suite: it frees the cairo objects,
// leaves the handle and does not throw. The test then returns the handle itself.
TEST_F(CairoContextTest, DestructorWithoutHandleSuiteDoesNotThrow) {
    PF_Handle handle = nullptr;
    auto context = std::make_unique<cairoContext>(8, 8, &*suites, &in, PF_PixelFormat_ARGB32);
    // Kept aside because the context is gone by the time the handle has to be returned.
    handle = context->handle;
    ASSERT_TRUE(context->valid);
    host.faults().withholdSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
    EXPECT_NO_THROW(context.reset());
    EXPECT_EQ(calls("host_unlock_handle"), 0);
    // The suite must be available again before HandleSuite2 is asked for. Returning the handle
    // here leaves the ledger empty for the check in TearDown.
    host.faults().clear();
    const PF_HandleSuite2* handles = suites->HandleSuite2();
    handles->host_unlock_handle(handle);
    handles->host_dispose_handle(handle);
}

// The context keeps the address of `in`, so clearing the pointer there takes the basic suite away
// from its destructor. The pointer is put back afterwards, and the test unlocks and disposes of
// the handle itself.
TEST_F(CairoContextTest, DestructorWithoutBasicSuiteDoesNotThrow) {
    auto context = std::make_unique<cairoContext>(8, 8, &*suites, &in, PF_PixelFormat_ARGB32);
    PF_Handle handle = context->handle;
    SPBasicSuite* basic = in.pica_basicP;
    in.pica_basicP = nullptr;
    EXPECT_NO_THROW(context.reset());
    in.pica_basicP = basic;
    EXPECT_EQ(calls("host_dispose_handle"), 0);
    const PF_HandleSuite2* handles = suites->HandleSuite2();
    handles->host_unlock_handle(handle);
    handles->host_dispose_handle(handle);
}

TEST_F(CairoContextTest, SurfaceCairoCannotMakeCopiesNothing) {
    // Cairo image surfaces are limited to 32767 pixels a side, and negative sizes are invalid.
    for (auto [w, h] : {std::pair{40000, 40000}, std::pair{-5, 10}, std::pair{10, -1}}) {
        cairoContext context(w, h, &*suites, &in, PF_PixelFormat_ARGB32);
        EXPECT_FALSE(context.surfaceUsable()) << w << "x" << h;
        // `valid` speaks for the handle only, which is allocated and locked whatever becomes of
        // the surface.
        EXPECT_TRUE(context.valid);
        // Drawing is harmless.
        cairo_set_source_rgba(context.cr, 1, 0, 0, 1);
        // A cairo context in an error state ignores drawing calls, so these need no check of the
        // surface first.
        cairo_rectangle(context.cr, 0, 0, 5, 5);
        cairo_fill(context.cr);
        TestWorld<PF_Pixel> world(4, 4);
        const std::vector<unsigned char> before = world.bytes();
        context.cairoCopy(&world.world, &*suites);
        EXPECT_EQ(world.bytes(), before);
    }
    EXPECT_EQ(calls("AEGP_IterateGeneric"), 0);
    // One disposal for each of the three sizes: a failed surface does not keep the handle from
    // being returned.
    EXPECT_EQ(calls("host_dispose_handle"), 3);
}

// The copy is all or nothing: with a world 8 wide and a surface 4 wide, even the four columns they
// share stay as they were.
TEST_F(CairoContextTest, WorldLargerThanTheSurfaceIsNotRead) {
    cairoContext context(4, 4, &*suites, &in, PF_PixelFormat_ARGB32);
    TestWorld<PF_Pixel> world(8, 4);
    const std::vector<unsigned char> before = world.bytes();
    context.cairoCopy(&world.world, &*suites);
    EXPECT_EQ(world.bytes(), before);
}

}  // namespace
}  // namespace effect::testing
