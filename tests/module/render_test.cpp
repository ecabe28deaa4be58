// Whole frames rendered by the module through the emulator.
#include <climits>
#include <cstring>
#include <cmath>

#include "emulator/layers/layer_geometry.h"
#include "render_fixture.h"

namespace effect::testing {
namespace {

TEST_F(Render, ALayerWithoutAMaskPassesThroughUnchanged) {
    auto layer = shapeLayer(40, 30, {"M 5 5 L 30 20"});
    layer->kind = emulator::LayerKind::Solid;
    layer->fillColor = {200, 10, 120, 240};
    applyTo(layer);
    const emulator::OwnedWorld out = frame();
    emulator::LayerGeometry geometry(layer);
    // The expected bytes are the emulator's own drawing of the layer, so a single changed bit
    // fails. The source must also arrive without a composite: transfer_rect at full source opacity
    // runs at 254 of 255 and would lower this alpha of 200.
    EXPECT_TRUE(sameBytes(out, geometry.pixels(PF_PixelFormat_ARGB32, {1, 1}, {1, 1})));
    EXPECT_TRUE(services().callLog().calls("transfer_rect").empty());
}

TEST_F(Render, AnimationOffMakesNoCheckouts) {
    applyTo(shapeLayer(64, 64, {"M 10 10 L 50 10 L 50 50 Z"}));
    set(paramMask, number(1));
    // Setting up may leave calls in the log; clearing it here limits the check to what frame 3
    // itself asks for.
    services().callLog().clear();
    frame(3);
    EXPECT_TRUE(services().callLog().calls("checkout_param").empty());
}

// Completion for vertex i is sampled at 4800 - trunc(i x stagger x 100), so stagger 1.5 puts
// vertex 1 at 4650. A stagger that is not finite counts as zero, and a time beyond the range of
// A_long stops at the nearest end: 1e12 gives INT_MIN, -1e12 gives INT_MAX. Vertex 0 has no delay
// whatever the stagger.
TEST_F(Render, StaggeredSampleTimes) {
    struct Case {
        double stagger;
        std::vector<A_long> vertexTimes;  // in drawing order
    };
    // Frame 48 at 24 fps: current_time 4800 with a step of 100.
    const Case cases[] = {
        {0, {4800, 4800, 4800, 4800}},
        {2, {4800, 4600, 4400, 4200}},
        {1.5, {4800, 4650, 4500, 4350}},
        {NAN, {4800, 4800, 4800, 4800}},
        {INFINITY, {4800, 4800, 4800, 4800}},
        {1e12, {4800, INT_MIN, INT_MIN, INT_MIN}},
        {-1e12, {4800, INT_MAX, INT_MAX, INT_MAX}},
    };
    applyTo(shapeLayer(64, 64, {"M 10 10 L 50 10 L 50 50"}));
    set(paramMask, number(1));
    set(paramAnimationEnable, number(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stagger);
        services().params().setValue(paramStagger, number(c.stagger));
        services().callLog().clear();
        frame(48);
        // The path is open and has three vertices, so the fourth time in the table is left out:
        // stagger 2 must log 4800, 4600, 4400 and nothing more.
        EXPECT_EQ(checkoutTimes(services(), paramCompletion), std::vector<A_long>(c.vertexTimes.begin(), c.vertexTimes.end() - 1));
    }
}

TEST_F(Render, OutlinesAreDelayedByTheVerticesStoredBeforeThem) {
    applyTo(presetTextLayer(100, 100, {square(10, 10, 20, 3), square(50, 50, 20, 4)}));
    set(paramAnimationEnable, number(1));
    set(paramStagger, number(1.5));
    services().callLog().clear();
    frame(48);
    // Vertices are numbered on through both outlines, three in the first and four in the second,
    // so the last one, vertex 6, is sampled at 4800 - 6 x 150 = 3900.
    const std::vector<A_long> perVertex{4800, 4650, 4500, 4350, 4200, 4050, 3900};
    // Order counts in this comparison: the samples for single vertices come first, then one for
    // each outline, taken at the time of that outline's first vertex.
    std::vector<A_long> expected = perVertex;
    expected.push_back(4800);  // outline 0
    expected.push_back(4350);  // outline 1: 4800 - trunc(3 x 150)
    EXPECT_EQ(checkoutTimes(services(), paramCompletion), expected);
}

TEST_F(Render, CompletionZeroLeavesOnlyTheSource) {
    auto layer = shapeLayer(64, 64, {"M 10 10 C 20 0 40 0 50 10 L 50 50 Z"});
    layer->fillColor = {255, 30, 60, 90};
    applyTo(layer);
    set(paramMask, number(1));
    set(paramAnimationEnable, number(1));
    set(paramCompletion, number(0));
    const emulator::OwnedWorld animated = frame();
    marksOff();
    set(paramAnimationEnable, number(0));
    // Two routes to an unmarked frame must meet: completion 0 with the marks switched on, and
    // marks switched off without animation.
    EXPECT_TRUE(sameBytes(animated, frame()));
}

TEST_F(Render, SourceOpacityFullAndNone) {
    auto layer = shapeLayer(64, 64, {"M 10 10 L 50 50"});
    layer->fillColor = {255, 0, 0, 255};
    applyTo(layer);
    set(paramMask, number(1));
    services().callLog().clear();
    const emulator::OwnedWorld full = frame();
    const auto transfers = services().callLog().calls("transfer_rect");
    ASSERT_FALSE(transfers.empty());
    // The source is composited first. Full opacity becomes 254 rather than 255, and 254 x 32768 /
    // 255 rounds to 32639; the opaque background therefore ends at alpha 254 at (60, 2), a spot
    // well away from the diagonal path.
    EXPECT_EQ(transfers[0].detail, "xfer 1 opacity 254 opacitySu 32639 flags 1");
    EXPECT_EQ(alphaAt(full, 60, 2), 254);

    set(paramSourceOpacity, number(0));
    services().callLog().clear();
    const emulator::OwnedWorld none = frame();
    // rfind from position 0 tests for a prefix. With the source at opacity 0 its xfer 1 composite
    // is gone, and only xfer 2 ones may remain.
    for (const auto& t : services().callLog().calls("transfer_rect")) EXPECT_EQ(t.detail.rfind("xfer 2", 0), 0u);
    // Four zero bytes are required, so the colour has to be cleared along with the alpha.
    EXPECT_EQ(std::memcmp(&none.at<PF_Pixel>(60, 2), "\0\0\0\0", 4), 0);
    EXPECT_GT(alphaAt(none, 10, 10), 0);  // the vertex mark
}

TEST_F(Render, MarksAreCompositedAsStraightColour) {
    applyTo(shapeLayer(64, 64, {"M 12 12 C 30 2 40 2 52 12"}));
    set(paramMask, number(1));
    set(paramSourceOpacity, number(0));
    set(paramVertexStyle, number(shapeCircle));
    set(paramVertexSize, number(7.3));
    set(paramVertexColor, colour(128, 128, 128));
    set(paramHandleColor, colour(128, 128, 128));
    services().callLog().clear();
    const emulator::OwnedWorld out = frame();
    // The last seven characters are compared, exactly the length of "flags 1".
    for (const auto& t : services().callLog().calls("transfer_rect")) EXPECT_EQ(t.detail.substr(t.detail.size() - 7), "flags 1");
    // Straight colour in, straight colour out: antialiased edges carry the mark's colour
    // (up to the rounding of cairo's 8-bit premultiplied pixels), never the brighter
    // colour of a second division by alpha.
    int edges = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const PF_Pixel& p = out.at<PF_Pixel>(x, y);
            // Empty pixels and fully covered ones, which end at 254, are skipped; partly covered
            // edges are where a wrong division by alpha shows.
            if (p.alpha == 0 || p.alpha == 254) continue;
            ++edges;
            // Dividing by alpha magnifies the rounding, more so the lower the alpha: alpha 10
            // allows 26 steps, alpha 128 allows 2. A second division would give 128 x 255 / 128 =
            // 255 there, far past 130. The marks are grey, so red stands for the other channels.
            const int tolerance = 255 / p.alpha + 1;
            EXPECT_LE(p.red, 128 + tolerance) << x << "," << y << " alpha " << int(p.alpha);
        }
    // Without this count the loop could pass having looked at no edge pixel.
    EXPECT_GT(edges, 10);
}

TEST_F(Render, ReverseOnAClosedMaskKeepsTheLastVertexInFront) {
    // Completion grows from 0 to 100 over frames 0..10; with a stagger of 5 frames
    // the first position gets 100 %, the second 50 %, the third 0 %.
    applyTo(shapeLayer(100, 100, {"M 20 20 L 80 20 L 80 80 Z"}));
    set(paramMask, number(1));
    set(paramSourceOpacity, number(0));
    set(paramHandlesEnable, number(0));
    set(paramVertexStyle, number(shapeSquare));
    set(paramVertexSize, number(6));
    set(paramAnimationEnable, number(1));
    ASSERT_EQ(host->setKeyframes(paramCompletion, {{0, number(0)}, {10, number(100)}}), PF_Err_NONE);
    set(paramStagger, number(5));

    struct Case {
        int order;
        bool marked8020, marked8080;
    };
    // In stored order (80, 20) comes second at 50 % and (80, 80) third at 0 %, hence unmarked.
    // Reversed, the closed path starts from its repeated first vertex, then takes (80, 80) at 50 %
    // and leaves (80, 20) at 0 %.
    for (const Case c : {Case{orderNone, true, false}, Case{orderReverse, false, true}}) {
        set(paramOrderModifier, number(c.order));
        const emulator::OwnedWorld out = frame(10);
        EXPECT_EQ(alphaAt(out, 20, 20), 254) << c.order;  // vertex 0 (= vertex n) at full size
        EXPECT_EQ(alphaAt(out, 80, 20) > 0, c.marked8020) << c.order;
        EXPECT_EQ(alphaAt(out, 80, 80) > 0, c.marked8080) << c.order;
    }
}

TEST_F(Render, RandomOrderLeavesOneOutlineOrAMaskAlone) {
    auto check = [&](std::shared_ptr<emulator::Layer> layer, bool mask) {
        applyTo(layer);
        if (mask) set(paramMask, number(1));
        set(paramAnimationEnable, number(1));
        // At frame 12 the first vertex stands at 60 % and the next, two frames behind, at 50 %, so
        // vertices taken in another order would change the pixels. A failed ASSERT leaves only
        // this lambda, not the test.
        ASSERT_EQ(host->setKeyframes(paramCompletion, {{0, number(0)}, {20, number(100)}}), PF_Err_NONE);
        set(paramStagger, number(2));
        const emulator::OwnedWorld plain = frame(12);
        set(paramOrderModifier, number(orderRandom));
        EXPECT_TRUE(sameBytes(plain, frame(12)));
    };
    check(presetTextLayer(100, 100, {square(20, 20, 50, 5)}), false);
    check(shapeLayer(100, 100, {"M 10 10 L 90 10 L 90 90 L 10 90 Z"}), true);
}

TEST_F(Render, TextLayersUseTheirOutlinesWhateverModeAndMaskSay) {
    auto plain = presetTextLayer(80, 80, {square(10, 10, 40)});
    applyTo(plain);
    const emulator::OwnedWorld expected = frame();
    auto withMask = presetTextLayer(80, 80, {square(10, 10, 40)});
    // This line lies outside the outline, whose corners run from 10 to 50, so drawing the mask
    // would add pixels that the expected frame lacks.
    withMask->masks = emulator::parseSvgPath("M 60 60 L 70 75");
    applyTo(withMask);
    set(paramMask, number(1));
    set(paramMode, number(modeMask));
    EXPECT_TRUE(sameBytes(expected, frame()));
}

TEST_F(Render, DownsamplingHalvesTextVerticesAndLeavesReportedMaskVertices) {
    struct Case {
        bool text;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.text ? "text" : "mask");
        auto layer = c.text ? presetTextLayer(120, 120, {square(40, 40, 60)})
                            : shapeLayer(120, 120, {"M 40 40 L 100 40 L 100 100 L 40 100 Z"});
        applyTo(layer);
        if (!c.text) set(paramMask, number(1));
        set(paramSourceOpacity, number(0));
        set(paramVertexStyle, number(shapeSquare));
        set(paramVertexSize, number(4));
        // Half resolution turns the 120-pixel layer into 60 pixels and moves corners 40 and 100 to
        // 20 and 50. Pixel (40, 40) is then inside the square, clear of the small marks, and would
        // be covered if a vertex kept its full-resolution position.
        services().settings().downsampleX = {1, 2};
        services().settings().downsampleY = {1, 2};
        const emulator::OwnedWorld out = frame();
        ASSERT_EQ(out.width(), 60);
        // Marks sit at the halved corners; the full-resolution ones are not marked.
        for (int corner : {20, 50}) EXPECT_EQ(alphaAt(out, corner, corner), 254) << corner;
        EXPECT_EQ(alphaAt(out, 40, 40), 0);
        // The settings outlast this pass of the loop, so the next case would otherwise apply its
        // layer at half resolution.
        services().settings().downsampleX = {1, 1};
        services().settings().downsampleY = {1, 1};
    }
}

// The same frame drawn two ways must give the same pixels.
TEST_F(RenderDifferential, FullCompletionWithoutStaggerEqualsAnimationOff) {
    // The path reveal strokes every segment on its own (caps instead of joins), so
    // only the marks are compared with the path drawn whole in both.
    set(paramOriginalPathAnimate, number(0));
    const emulator::OwnedWorld off = frame(5);
    set(paramAnimationEnable, number(1));
    EXPECT_TRUE(sameBytes(off, frame(5)));
}

TEST_F(RenderDifferential, RepeatedRendersAreIdenticalAlsoWithRandomOrder) {
    set(paramAnimationEnable, number(1));
    ASSERT_EQ(host->setKeyframes(paramCompletion, {{0, number(0)}, {30, number(100)}}), PF_Err_NONE);
    set(paramStagger, number(0.7));
    set(paramOrderModifier, number(orderRandom));
    // Frame 17 is midway through the reveal, where the order shows in the pixels, so the shuffle
    // has to come out the same each time a frame is rendered.
    const emulator::OwnedWorld first = frame(17);
    EXPECT_TRUE(sameBytes(first, frame(17)));
}

TEST_F(RenderDifferential, DepthsAgreeWithinOneEightBitStep) {
    const emulator::OwnedWorld eight = frame();
    for (PF_PixelFormat format : {PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
        services().settings().pixelFormat = format;
        const emulator::OwnedWorld deep = frame();
        // One 8-bit step is allowed because the depths round their values differently on the way
        // to the output.
        EXPECT_LE(emulator::maxDifference8(eight, deep), 1) << format;
    }
    services().settings().pixelFormat = PF_PixelFormat_ARGB32;
}

}  // namespace
}  // namespace effect::testing
