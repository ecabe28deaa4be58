// cairoContext's copy on the host's iteration threads.
#include <gtest/gtest.h>

#include <vector>

#include "cairo_context_fixture.h"

namespace effect::testing {
namespace {

// A busy surface converted on one worker thread and on many gives the same bytes.
class CairoCopyThreads : public CairoContextTest {
protected:
    // The modulus cycles have different lengths, so colour, width and radius keep varying across
    // the 40 overlapping strokes and discs. Alpha runs from 0.2 to about 0.93, which leaves plenty
    // of partly transparent pixels to convert.
    static void scene(cairo_t* cr) {
        for (int i = 0; i < 40; ++i) {
            cairo_set_source_rgba(cr, (i % 7) / 6.0, (i % 5) / 4.0, (i % 3) / 2.0, 0.2 + (i % 9) / 11.0);
            cairo_set_line_width(cr, 1 + i % 6);
            cairo_move_to(cr, 3 * i, 0);
            cairo_curve_to(cr, 300 - 5 * i, 60, 7 * i, 150, 320 - 2 * i, 240);
            cairo_stroke(cr);
            cairo_arc(cr, 8 * i, 6 * i, 4 + i % 11, 0, 6.283185307179586);
            cairo_fill(cr);
        }
    }
    // Each call draws the scene afresh and returns the whole buffer, row padding included, so
    // comparing two results also compares the bytes between rows.
    template <typename Pixel>
    std::vector<unsigned char> convert(PF_PixelFormat format, int threads) {
        host.setIterationThreads(threads);
        cairoContext context(317, 241, &*suites, &in, format);
        scene(context.cr);
        TestWorld<Pixel> world(317, 241, 36);
        // Both runs start from the same known pixel, so a pixel the copy skipped cannot differ by
        // chance.
        world.fill(Pixel{3, 4, 5, 6});
        context.cairoCopy(&world.world, &*suites);
        EXPECT_TRUE(world.paddingUntouched());
        lastThreadsUsed = host.iterationThreadsUsed();
        return world.bytes();
    }
    int lastThreadsUsed = 0;
};

TEST_F(CairoCopyThreads, OneAgainstMany) {
    const auto one8 = convert<PF_Pixel>(PF_PixelFormat_ARGB32, 1);
    EXPECT_EQ(lastThreadsUsed, 1);
    const auto many8 = convert<PF_Pixel>(PF_PixelFormat_ARGB32, 8);
    EXPECT_EQ(one8, many8);
    // Only a lower bound is asserted, because a limit of eight does not say how many threads take
    // part.
    EXPECT_GE(lastThreadsUsed, 1);
    const auto one16 = convert<PF_Pixel16>(PF_PixelFormat_ARGB64, 1);
    const auto many16 = convert<PF_Pixel16>(PF_PixelFormat_ARGB64, 8);
    EXPECT_EQ(one16, many16);
    const auto one32 = convert<PF_PixelFloat>(PF_PixelFormat_ARGB128, 1);
    const auto many32 = convert<PF_PixelFloat>(PF_PixelFormat_ARGB128, 8);
    EXPECT_EQ(one32, many32);
    // Six conversions make one call each, with 241 iterations for a height of 241: one per row.
    EXPECT_EQ(calls("AEGP_IterateGeneric"), 6);
    for (const auto& call : host.callLog().calls("AEGP_IterateGeneric")) EXPECT_EQ(call.detail, "241 iterations");
}

}  // namespace
}  // namespace effect::testing
