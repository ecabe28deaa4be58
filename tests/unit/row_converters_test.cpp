// The row converters, called directly as the iteration service would.
#include "raster/row_converters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing_support.h"

namespace effect::testing {
namespace {

// Runs a converter over every row of the world, as AEGP_IterateGeneric would.
template <typename Pixel>
void convert(AEGP_IterateGenericCallback converter, cairo_surface_t* surface, TestWorld<Pixel>& world) {
    cairo_surface_flush(surface);
    cairoCopyInfo info{&world.world, cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface)};
    for (A_long y = 0; y < world.world.height; ++y) EXPECT_EQ(converter(&info, 0, y, world.world.height), 0);
}

// The conversion table, written out plainly, apart from the converters.
unsigned expected8(unsigned c, unsigned a) {
    const double q = std::floor(static_cast<double>(c) * 255.0 / static_cast<double>(a));
    return q > 255.0 ? 255u : static_cast<unsigned>(q);
}
unsigned expected16Alpha(unsigned a) { return static_cast<unsigned>(std::trunc(a * 128.50196)); }
unsigned expected16Colour(unsigned c, unsigned a) {
    const double q = std::floor(static_cast<double>(c) * 255.0 / static_cast<double>(a));
    return static_cast<unsigned>(std::trunc(q * 128.50196));
}
float expectedFloatAlpha(unsigned a) { return static_cast<float>(a / 255.0); }
float expectedFloatColour(unsigned c, unsigned a) {
    const double alpha = static_cast<double>(expectedFloatAlpha(a));
    return static_cast<float>((c / 255.0) / alpha);
}

// One surface word converted over one world pixel that held `before`.
template <typename Pixel>
Pixel convertOne(AEGP_IterateGenericCallback converter, uint32_t word, Pixel before) {
    Canvas canvas(1, 1);
    setSurfacePixel(canvas.surface, 0, 0, word);
    TestWorld<Pixel> world(1, 1);
    world.at(0, 0) = before;
    convert(converter, canvas.surface, world);
    EXPECT_TRUE(world.paddingUntouched());
    return world.at(0, 0);
}
PF_Pixel convert8(uint32_t word, PF_Pixel before) { return convertOne(cairoCopy8, word, before); }
PF_Pixel16 convert16(uint32_t word, PF_Pixel16 before) { return convertOne(cairoCopy16, word, before); }
PF_PixelFloat convert32(uint32_t word, PF_PixelFloat before) { return convertOne(cairoCopy32, word, before); }

// The documented examples, each through all three converters, over a world
// that held something else before.
struct Example {
    const char* name;
    uint32_t surface;
    PF_Pixel before8;
    PF_Pixel expected8;
    PF_Pixel16 before16;
    PF_Pixel16 expected16;
    PF_PixelFloat beforeFloat;
    PF_PixelFloat expectedFloat;
};

const float faintAlpha = static_cast<float>(1 / 255.0);
// Divided by the float-rounded alpha: close to, not exactly, 1.0 (only A = 255 gives 1.0 exactly).
const float faintRed = static_cast<float>((1 / 255.0) / static_cast<double>(faintAlpha));

const Example examples[] = {
    {"OpaqueWhite", argb(255, 255, 255, 255), {1, 2, 3, 4}, {255, 255, 255, 255}, {1, 2, 3, 4},
     {32767, 32767, 32767, 32767}, {0.5f, 0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.0f, 1.0f}},
    {"HalfTransparentHalfBrightRed", argb(128, 64, 0, 0), {9, 9, 9, 9}, {128, 127, 0, 0}, {9, 9, 9, 9},
     {16448, 16319, 0, 0}, {9, 9, 9, 9}, {0.50196081f, 0.49999997f, 0.0f, 0.0f}},
    {"FaintestPixel", argb(1, 1, 0, 0), {9, 9, 9, 9}, {1, 255, 0, 0}, {9, 9, 9, 9}, {128, 32767, 0, 0},
     {9, 9, 9, 9}, {faintAlpha, faintRed, 0.0f, 0.0f}},
    // An empty pixel: 8 bits write its alpha only; 16 and 32 bits keep the whole world pixel.
    {"TransparentPixelKeepsWhatTheWorldHeld", 0, {200, 10, 20, 30}, {0, 10, 20, 30}, {200, 10, 20, 30},
     {200, 10, 20, 30}, {200, 10, 20, 30}, {200, 10, 20, 30}},
};

class ConverterExamples : public ::testing::TestWithParam<Example> {};

TEST_P(ConverterExamples, AllThreeDepths) {
    const Example& e = GetParam();
    const PF_Pixel p8 = convert8(e.surface, e.before8);
    EXPECT_EQ(std::memcmp(&p8, &e.expected8, sizeof p8), 0)
        << int(p8.alpha) << " " << int(p8.red) << " " << int(p8.green) << " " << int(p8.blue);
    const PF_Pixel16 p16 = convert16(e.surface, e.before16);
    EXPECT_EQ(std::memcmp(&p16, &e.expected16, sizeof p16), 0)
        << p16.alpha << " " << p16.red << " " << p16.green << " " << p16.blue;
    const PF_PixelFloat pf = convert32(e.surface, e.beforeFloat);
    EXPECT_EQ(pf.alpha, e.expectedFloat.alpha);
    EXPECT_EQ(pf.red, e.expectedFloat.red);
    EXPECT_EQ(pf.green, e.expectedFloat.green);
    EXPECT_EQ(pf.blue, e.expectedFloat.blue);
}

INSTANTIATE_TEST_SUITE_P(RowConverters, ConverterExamples, ::testing::ValuesIn(examples),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RowConverters, OpaquePixelReplacesEveryChannel) {
    const PF_Pixel p8 = convert8(argb(255, 0, 0, 0), {200, 10, 20, 30});
    EXPECT_EQ(p8.alpha, 255);
    EXPECT_EQ(p8.red, 0);
    EXPECT_EQ(p8.green, 0);
    EXPECT_EQ(p8.blue, 0);
}

TEST(RowConverters, ColourAboveAlphaIsClampedIn8Bits) {
    // cairo never makes one; the 8-bit table still says min(q, 255).
    const PF_Pixel p8 = convert8(argb(10, 200, 10, 0), {0, 0, 0, 0});
    EXPECT_EQ(p8.red, 255);
    EXPECT_EQ(p8.green, 255);
    EXPECT_EQ(p8.blue, 0);
}

TEST(RowConverters, WidthZeroLeavesTheWorldUntouched) {
    Canvas canvas(4, 2);
    cairo_set_source_rgba(canvas.cr, 1, 0, 0, 1);
    cairo_paint(canvas.cr);
    TestWorld<PF_Pixel> w8(0, 2);
    TestWorld<PF_Pixel16> w16(0, 2);
    TestWorld<PF_PixelFloat> w32(0, 2);
    convert(cairoCopy8, canvas.surface, w8);
    convert(cairoCopy16, canvas.surface, w16);
    convert(cairoCopy32, canvas.surface, w32);
    EXPECT_TRUE(w8.paddingUntouched());
    EXPECT_TRUE(w16.paddingUntouched());
    EXPECT_TRUE(w32.paddingUntouched());
}

// Rows are walked at the world's rowbytes and the surface's stride, each row
// independently; padding past the row stays as it was.
TEST(RowConverters, RowsFollowRowbytesAndStride) {
    Canvas canvas(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) setSurfacePixel(canvas.surface, x, y, argb(255, 10 * x, 20 * y, 7));
    TestWorld<PF_Pixel16> world(5, 3, 40);
    convert(cairoCopy16, canvas.surface, world);
    EXPECT_TRUE(world.paddingUntouched());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(world.at(x, y).red, expected16Colour(10 * x, 255));
            EXPECT_EQ(world.at(x, y).green, expected16Colour(20 * y, 255));
            EXPECT_EQ(world.at(x, y).blue, expected16Colour(7, 255));
        }
}

// What each depth's converter must make of one surface pixel, and what the
// world held before; an empty surface pixel keeps the 8-bit world's colour
// (only its alpha is written) and the whole pixel at 16 and 32 bits.
struct Depth8 {
    using Pixel = PF_Pixel;
    static constexpr AEGP_IterateGenericCallback converter = cairoCopy8;
    static Pixel before() { return {77, 11, 22, 33}; }
    static Pixel expected(unsigned a, unsigned r, unsigned g, unsigned b) {
        if (a == 0) return {0, 11, 22, 33};
        return {static_cast<A_u_char>(a), static_cast<A_u_char>(expected8(r, a)), static_cast<A_u_char>(expected8(g, a)),
                static_cast<A_u_char>(expected8(b, a))};
    }
};
struct Depth16 {
    using Pixel = PF_Pixel16;
    static constexpr AEGP_IterateGenericCallback converter = cairoCopy16;
    static Pixel before() { return {7777, 1111, 2222, 3333}; }
    static Pixel expected(unsigned a, unsigned r, unsigned g, unsigned b) {
        if (a == 0) return before();
        return {static_cast<A_u_short>(expected16Alpha(a)), static_cast<A_u_short>(expected16Colour(r, a)),
                static_cast<A_u_short>(expected16Colour(g, a)), static_cast<A_u_short>(expected16Colour(b, a))};
    }
};
struct DepthFloat {
    using Pixel = PF_PixelFloat;
    static constexpr AEGP_IterateGenericCallback converter = cairoCopy32;
    static Pixel before() { return {-1.0f, -2.0f, -3.0f, -4.0f}; }
    static Pixel expected(unsigned a, unsigned r, unsigned g, unsigned b) {
        if (a == 0) return before();
        return {expectedFloatAlpha(a), expectedFloatColour(r, a), expectedFloatColour(g, a), expectedFloatColour(b, a)};
    }
};

// Every (A, C) with C <= A: pixel (x, A) carries C = min(x, A) in red, A - C in
// green and C / 2 in blue, so all pairs appear in all three channels' paths.
template <typename Depth>
class ConverterExhaustive : public ::testing::Test {};
using Depths = ::testing::Types<Depth8, Depth16, DepthFloat>;
TYPED_TEST_SUITE(ConverterExhaustive, Depths);

TYPED_TEST(ConverterExhaustive, EveryAlphaAndColour) {
    using Pixel = typename TypeParam::Pixel;
    Canvas canvas(256, 256);
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned x = 0; x < 256; ++x) {
            const unsigned c = std::min(x, a);
            setSurfacePixel(canvas.surface, x, a, argb(a, c, a - c, c / 2));
        }
    TestWorld<Pixel> world(256, 256, 20);
    world.fill(TypeParam::before());
    convert(TypeParam::converter, canvas.surface, world);
    ASSERT_TRUE(world.paddingUntouched());
    int mismatches = 0;
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned x = 0; x < 256; ++x) {
            const unsigned c = std::min(x, a);
            const Pixel p = world.at(x, a);
            const Pixel e = TypeParam::expected(a, c, a - c, c / 2);
            if (std::memcmp(&p, &e, sizeof p) != 0 && ++mismatches < 10)
                ADD_FAILURE() << "A=" << a << " x=" << x << " got alpha " << +p.alpha << ", red " << +p.red
                              << "; expected " << +e.alpha << ", " << +e.red;
        }
    EXPECT_EQ(mismatches, 0);
}

// The float colour is divided by the float-rounded alpha: for C = A it is 1.0
// exactly at every A, which dividing by A / 255.0 would not always give.
TEST(RowConverters, FloatColourEqualToAlphaIsOne) {
    for (unsigned a = 1; a < 256; ++a) {
        const PF_PixelFloat p = convert32(argb(a, a, a, a), {});
        EXPECT_EQ(p.red, expectedFloatColour(a, a)) << a;
        EXPECT_NEAR(p.red, 1.0f, 1e-6f) << a;
    }
}

}  // namespace
}  // namespace effect::testing
