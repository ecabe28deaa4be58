// The original path stroke, checked on pixels against a reference
// drawn in the test from the expected geometry (sub-curves cut by de Casteljau).
#include "geometry/original_path.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "drawing_support.h"
#include "emulator/host_services.h"
#include "support/clean_host.h"

namespace effect::testing {
namespace {

struct Pt {
    double x, y;
};
struct Bezier {
    Pt p0, p1, p2, p3;
};

// t = 0 gives a and t = 1 gives b.
Pt lerp(Pt a, Pt b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The part [0, t] of a cubic, by de Casteljau.
Bezier firstPart(const Bezier& b, double t) {
    // Each round interpolates between neighbouring points, from four to three to two to one. The
    // first point of every round is a control point of the part from 0 to t. t is the curve's
    // parameter, not a share of its length.
    const Pt p01 = lerp(b.p0, b.p1, t), p12 = lerp(b.p1, b.p2, t), p23 = lerp(b.p2, b.p3, t);
    const Pt p012 = lerp(p01, p12, t), p123 = lerp(p12, p23, t);
    return {b.p0, p01, p012, lerp(p012, p123, t)};
}

PF_PathVertex vtx(double x, double y, double inX, double inY, double outX, double outY) {
    return PF_PathVertex{x, y, inX, inY, outX, outY};
}
// A vertex without handles.
PF_PathVertex corner(double x, double y) { return vtx(x, y, x, y, x, y); }

// The cubic from v to w leaves along v's outgoing handle and arrives along w's incoming one.
// Between two corners the control points coincide with the ends, which gives a straight line.
Bezier segment(const PF_PathVertex& v, const PF_PathVertex& w) {
    return {{v.x, v.y}, {v.tan_out_x, v.tan_out_y}, {w.tan_in_x, w.tan_in_y}, {w.x, w.y}};
}

// The alpha byte is 0, so a stroke that took its alpha from the colour and not from the opacity
// setting would be invisible and fail the tests.
const PF_Pixel strokeRgb{0, 40, 200, 90};

// Holds a host, a drawing context and the parameters. A test describes a path with mask() or
// outline(), calls draw(), and compares the context's surface with a reference canvas or the
// rewritten trims with fractions.
class OriginalPath : public ::testing::Test {
protected:
    static constexpr int W = 100, H = 80;

    void SetUp() override {
        in = host.makeInData();
        suites.emplace(in.pica_basicP);
        // The context is given pointers to the suites and to in, so both have to exist first and
        // outlive it.
        context = std::make_unique<cairoContext>(W, H, &*suites, &in, PF_PixelFormat_ARGB32);
        params.pathSource = pathSourceMask;
        params.originalPathColor = strokeRgb;
        params.originalPathOpacity = 1.0;
        params.originalPathWidth = 3.0;
        params.completion = 1.0;
    }
    void TearDown() override {
        // Released in the reverse order of SetUp, the context before the suites it points to. The
        // host is examined last, when neither can still be holding anything of it.
        context.reset();
        suites.reset();
        emulator::testing::expectCleanHost(host);
    }

    // Describes an open path, which has one length fewer than it has vertices. The lengths are
    // taken as given and not measured, so a test can choose the fractions freely. Vertices are
    // replaced but trims are appended, so a second call in one test needs maskTrims cleared first.
    void mask(std::vector<PF_PathVertex> vertices, std::vector<double> lengths) {
        params.pathSource = pathSourceMask;
        params.vertices = std::move(vertices);
        params.maskLength = 0;
        for (double l : lengths) {
            // length starts as the plain length, with start and end at 0. Reveal mode later
            // overwrites it with the segment's share of the total.
            params.maskTrims.push_back({l, 0, 0});
            params.maskLength += l;
        }
    }
    // Adds one closed outline, which has as many lengths as vertices because the way from the last
    // vertex back to the first counts as a segment. Each call appends, so calling it twice gives a
    // layer with two outlines.
    void outline(std::vector<PF_PathVertex> vertices, std::vector<double> lengths) {
        params.pathSource = pathSourceText;
        params.outlines.push_back(std::move(vertices));
        params.outlineTrims.emplace_back();
        double total = 0;
        for (double l : lengths) {
            params.outlineTrims.back().push_back({l, 0, 0});
            total += l;
        }
        params.outlineLengths.push_back(total);
        // Read before the push, so the first outline gets 0, the second 1: stored order. A test
        // that wants another order sets pathOrder after its calls.
        params.pathOrder.push_back(static_cast<int32_t>(params.pathOrder.size()));
    }

    // The parameters are passed by address because reveal mode writes the computed fractions back
    // into the trims.
    void draw() { drawOriginalPath(nullptr, &params, context.get()); }

    // A reference canvas with the stroke's source and width.
    std::unique_ptr<Canvas> reference() {
        auto canvas = std::make_unique<Canvas>(W, H);
        cairo_set_source_rgba(canvas->cr, strokeRgb.red / 255.0, strokeRgb.green / 255.0, strokeRgb.blue / 255.0,
                              params.originalPathOpacity);
        cairo_set_line_width(canvas->cr, params.originalPathWidth);
        return canvas;
    }
    // With newSubPath false the curve continues from the current point, so the caller must already
    // be at b.p0. This is the difference between one joined path and a sub-path per segment.
    static void add(cairo_t* cr, const Bezier& b, bool newSubPath = true) {
        if (newSubPath) cairo_move_to(cr, b.p0.x, b.p0.y);
        cairo_curve_to(cr, b.p1.x, b.p1.y, b.p2.x, b.p2.y, b.p3.x, b.p3.y);
    }
    void expectSame(Canvas& ref, int tolerance = 1) {
        // Allows a difference of 1 per channel, for rounding between curves cut in two different
        // ways.
        EXPECT_LE(maxChannelDifference(context->surface, ref.surface), tolerance);
        // Guards against two empty pictures passing as equal. A test that expects no ink therefore
        // uses inked() and not this method.
        EXPECT_GT(countInked(ref.surface), 0);
    }
    int inked() { return countInked(context->surface); }
    // f is the segment's share of the whole length and s the sum of the shares before it. The end
    // has to be s + f.
    static void expectTrim(const trimData& t, double f, double s) {
        EXPECT_DOUBLE_EQ(t.length, f);
        EXPECT_DOUBLE_EQ(t.start, s);
        EXPECT_DOUBLE_EQ(t.end, s + f);
    }

    // Declared first and so destroyed last, after the members that were built from it.
    emulator::HostServices host;
    PF_InData in{};
    std::optional<AEGP_SuiteHandler> suites;
    std::unique_ptr<cairoContext> context;
    myParams params{};
};

// Two segments of equal length: a straight one, then an arch.
const PF_PathVertex a0 = vtx(10, 60, 10, 60, 20, 60);
// The outgoing handle points straight up, as does a2's incoming one, which makes the second
// segment an arch.
const PF_PathVertex a1 = vtx(50, 60, 40, 60, 50, 20);
const PF_PathVertex a2 = vtx(90, 60, 90, 20, 90, 60);

TEST_F(OriginalPath, MaskWholeIsOneOpenSubPath) {
    mask({a0, a1, a2}, {40, 40});
    draw();
    auto ref = reference();
    // One move for the whole path, so the segments are joined at a1 and get no caps there.
    cairo_move_to(ref->cr, a0.x, a0.y);
    add(ref->cr, segment(a0, a1), false);
    add(ref->cr, segment(a1, a2), false);
    cairo_stroke(ref->cr);
    expectSame(*ref);
    // Whole mode leaves the trims as path acquisition made them.
    EXPECT_EQ(params.maskTrims[0].length, 40);
    EXPECT_EQ(params.maskTrims[0].end, 0);
}

TEST_F(OriginalPath, MaskRevealAtZeroDrawsNothing) {
    mask({a0, a1, a2}, {40, 40});
    params.animateOriginalPath = true;
    params.completion = 0.0;
    draw();
    EXPECT_EQ(inked(), 0);
    // The trims are computed even though nothing is drawn: each share is 40 / 80 = 0.5, and the
    // second segment starts at 0.5.
    expectTrim(params.maskTrims[0], 0.5, 0.0);
    expectTrim(params.maskTrims[1], 0.5, 0.5);
}

TEST_F(OriginalPath, MaskRevealAtHalfDrawsTheFirstSegmentOnly) {
    mask({a0, a1, a2}, {40, 40});
    params.animateOriginalPath = true;
    params.completion = 0.5;  // the second segment's start equals it: not drawn
    draw();
    auto ref = reference();
    add(ref->cr, segment(a0, a1));
    cairo_stroke(ref->cr);
    expectSame(*ref);
}

// With round caps (set on the context beforehand; the stroke keeps them) a
// degenerate sub-path would show as a dot: none may be added for a segment
// whose running start equals the completion.
TEST_F(OriginalPath, SegmentStartingAtTheCompletionAddsNoSubPath) {
    for (double completion : {0.0, 0.5}) {
        // A new context drops the first round's picture and its line cap.
        context = std::make_unique<cairoContext>(W, H, &*suites, &in, PF_PixelFormat_ARGB32);
        cairo_set_line_cap(context->cr, CAIRO_LINE_CAP_ROUND);
        // mask() appends to the trims, so those of the first round would otherwise stay in front.
        params.maskTrims.clear();
        mask({a0, a1, a2}, {40, 40});
        params.animateOriginalPath = true;
        params.completion = completion;
        draw();
        auto ref = reference();
        cairo_set_line_cap(ref->cr, CAIRO_LINE_CAP_ROUND);
        if (completion > 0) add(ref->cr, segment(a0, a1));
        cairo_stroke(ref->cr);
        // At completion 0 the reference is empty too, which expectSame does not accept, so the ink
        // is counted directly.
        if (completion > 0)
            expectSame(*ref);
        else
            EXPECT_EQ(inked(), 0);
    }
}

TEST_F(OriginalPath, MaskRevealAtThreeQuartersCutsTheSecondAtHalfItsParameter) {
    mask({a0, a1, a2}, {40, 40});
    params.animateOriginalPath = true;
    params.completion = 0.75;
    draw();
    auto ref = reference();
    add(ref->cr, segment(a0, a1));
    // The second segment covers 0.5 to 1, so 0.75 is (0.75 - 0.5) / 0.5 = 0.5 of its way. The cut
    // is made at that parameter of the curve.
    add(ref->cr, firstPart(segment(a1, a2), 0.5));
    cairo_stroke(ref->cr);
    expectSame(*ref);
}

TEST_F(OriginalPath, MaskRevealAtOneDrawsEverySegmentAsItsOwnSubPath) {
    // A right angle: two sub-paths get butt caps where one path would get a miter.
    const PF_PathVertex c0 = corner(20, 20), c1 = corner(70, 20), c2 = corner(70, 70);
    mask({c0, c1, c2}, {50, 50});
    // Wide enough for the corner to be tested on a whole pixel: a miter would reach out to (74.5,
    // 15.5).
    params.originalPathWidth = 9.0;
    params.animateOriginalPath = true;
    params.completion = 1.0;
    draw();
    auto ref = reference();
    add(ref->cr, segment(c0, c1));
    add(ref->cr, segment(c1, c2));
    cairo_stroke(ref->cr);
    expectSame(*ref);
    // The miter corner of a joined path is absent.
    EXPECT_EQ(surfacePixel(context->surface, 73, 16) >> 24, 0u);

    // The counter-check: the same corner drawn as one path does ink the pixel, so its absence
    // above means something.
    auto joined = reference();
    cairo_move_to(joined->cr, 20, 20);
    cairo_line_to(joined->cr, 70, 20);
    cairo_line_to(joined->cr, 70, 70);
    cairo_stroke(joined->cr);
    EXPECT_GT(surfacePixel(joined->surface, 73, 16) >> 24, 0u);
}

TEST_F(OriginalPath, MaskSegmentsOverlapOnceInOneStroke) {
    // The path doubles back over itself; at opacity 0.5 the overlap is painted once.
    mask({corner(10, 40), corner(90, 40), corner(10, 40)}, {80, 80});
    params.originalPathOpacity = 0.5;
    params.originalPathWidth = 6;
    draw();
    // Half of 255 is 127.5, rounded to 128. Two separate strokes would come to about 192.
    EXPECT_EQ(surfacePixel(context->surface, 50, 40) >> 24, 128u);
}

TEST_F(OriginalPath, SingleVertexMaskDrawsNothing) {
    for (bool reveal : {false, true}) {
        params.maskTrims.clear();
        // The handles stand well away from the vertex, so a loop from it back to itself would be
        // visible. A mask has no closing segment, so one vertex gives none at all.
        mask({vtx(50, 40, 30, 20, 70, 20)}, {});
        params.animateOriginalPath = reveal;
        draw();
        EXPECT_EQ(inked(), 0) << reveal;
    }
}

TEST_F(OriginalPath, ZeroLengthMaskRevealsNothing) {
    mask({a0, a1, a2}, {0, 0});
    params.animateOriginalPath = true;
    // Even full completion reveals nothing when the total length is 0.
    params.completion = 1.0;
    draw();
    EXPECT_EQ(inked(), 0);
    EXPECT_EQ(cairo_status(context->cr), CAIRO_STATUS_SUCCESS);
    // Dividing 0 by the total of 0 would give NaN, which equals no number, so these zeros show
    // that the case is handled on its own.
    expectTrim(params.maskTrims[0], 0.0, 0.0);
    expectTrim(params.maskTrims[1], 0.0, 0.0);
}

// ---- text outlines ----

// A closed triangle of curved sides; lengths chosen unequal: 1/4, 1/4, 1/2.
const PF_PathVertex t0 = vtx(20, 20, 15, 30, 30, 15);
const PF_PathVertex t1 = vtx(60, 20, 50, 10, 65, 30);
const PF_PathVertex t2 = vtx(40, 60, 55, 60, 25, 55);

TEST_F(OriginalPath, OutlineWholeEndsWhereItStarts) {
    outline({t0, t1, t2}, {10, 10, 20});
    draw();
    auto ref = reference();
    cairo_move_to(ref->cr, t0.x, t0.y);
    add(ref->cr, segment(t0, t1), false);
    add(ref->cr, segment(t1, t2), false);
    // The outline returns to its first vertex by a curve and is not closed, so t0 gets two line
    // ends and no join.
    add(ref->cr, segment(t2, t0), false);
    cairo_stroke(ref->cr);
    expectSame(*ref);
}

TEST_F(OriginalPath, OutlineRevealThroughTheClosingSegment) {
    outline({t0, t1, t2}, {10, 10, 20});
    params.animateOriginalPath = true;
    // Text outlines are driven by pathCompletion, one entry per slot, and not by the overall
    // completion.
    params.pathCompletion = {0.75};  // half way through the closing segment [0.5, 1]
    draw();
    auto ref = reference();
    add(ref->cr, segment(t0, t1));
    add(ref->cr, segment(t1, t2));
    add(ref->cr, firstPart(segment(t2, t0), 0.5));
    cairo_stroke(ref->cr);
    expectSame(*ref);
    // The shares are 10, 10 and 20 out of 40.
    expectTrim(params.outlineTrims[0][0], 0.25, 0.0);
    expectTrim(params.outlineTrims[0][1], 0.25, 0.25);
    expectTrim(params.outlineTrims[0][2], 0.5, 0.5);
}

TEST_F(OriginalPath, SingleVertexOutline) {
    const PF_PathVertex loop = vtx(50, 50, 80, 10, 20, 10);
    // For an outline, one vertex is enough: the closing segment leads from it along (20, 10) and
    // back in along (80, 10).
    outline({loop}, {60});
    draw();
    auto whole = reference();
    add(whole->cr, segment(loop, loop));
    cairo_stroke(whole->cr);
    expectSame(*whole);

    // Revealed progressively: at 0.3 the loop up to its parameter 0.3.
    context = std::make_unique<cairoContext>(W, H, &*suites, &in, PF_PixelFormat_ARGB32);
    params.animateOriginalPath = true;
    // The only segment has share 1 and start 0, so the completion is directly its parameter.
    params.pathCompletion = {0.3};
    draw();
    auto part = reference();
    add(part->cr, firstPart(segment(loop, loop), 0.3));
    cairo_stroke(part->cr);
    expectSame(*part);
}

TEST_F(OriginalPath, ReverseSlotOrderRevealsTheLastOutlineFirst) {
    const PF_PathVertex l0 = corner(10, 20), l1 = corner(40, 20), l2 = corner(25, 50);
    const PF_PathVertex r0 = corner(60, 20), r1 = corner(90, 20), r2 = corner(75, 50);
    outline({l0, l1, l2}, {30, 30, 30});
    outline({r0, r1, r2}, {30, 30, 30});
    // pathOrder turns a slot into an outline index, while pathCompletion is read by slot. Slot 0
    // is thus outline 1, with completion 1.0.
    params.pathOrder = {1, 0};
    params.animateOriginalPath = true;
    params.pathCompletion = {1.0, 0.0};  // slot 0 (the right outline) done, slot 1 not started
    draw();
    auto ref = reference();
    add(ref->cr, segment(r0, r1));
    add(ref->cr, segment(r1, r2));
    add(ref->cr, segment(r2, r0));
    cairo_stroke(ref->cr);
    expectSame(*ref);
    // Outline 1's trims were rewritten with slot 0's pass, outline 0's with slot 1's.
    expectTrim(params.outlineTrims[1][2], 1.0 / 3, 2.0 / 3);
    expectTrim(params.outlineTrims[0][0], 1.0 / 3, 0.0);
}

TEST_F(OriginalPath, WholeModeDrawsEveryOutlineWhateverTheOrder) {
    const PF_PathVertex l0 = corner(10, 20), l1 = corner(40, 20), l2 = corner(25, 50);
    const PF_PathVertex r0 = corner(60, 20), r1 = corner(90, 20), r2 = corner(75, 50);
    outline({l0, l1, l2}, {30, 30, 30});
    outline({r0, r1, r2}, {30, 30, 30});
    params.pathOrder = {1, 0};
    // Whole mode does not read pathCompletion, which is left empty here.
    draw();
    auto ref = reference();
    for (const auto* o : {&params.outlines[1], &params.outlines[0]}) {
        cairo_move_to(ref->cr, (*o)[0].x, (*o)[0].y);
        add(ref->cr, segment((*o)[0], (*o)[1]), false);
        add(ref->cr, segment((*o)[1], (*o)[2]), false);
        add(ref->cr, segment((*o)[2], (*o)[0]), false);
        // One stroke per outline, as in the drawing under test. These two do not overlap, so this
        // test cannot tell it from a single stroke; OutlinesAreStrokedOneByOne does.
        cairo_stroke(ref->cr);
    }
    expectSame(*ref);
}

TEST_F(OriginalPath, OutlinesAreStrokedOneByOne) {
    // Two outlines over the same line; at opacity 0.5 the overlap comes out more opaque.
    outline({corner(10, 40), corner(90, 40)}, {80, 80});
    outline({corner(50, 40), corner(95, 40)}, {45, 45});
    params.originalPathOpacity = 0.5;
    params.originalPathWidth = 6;
    draw();
    // Only the first outline is here. It runs there and back, but within one stroke, so the line
    // is painted once.
    EXPECT_EQ(surfacePixel(context->surface, 30, 40) >> 24, 128u);
    // The second stroke adds half of what the first left open: 0.5 + 0.5 * 0.5 = 0.75, which comes
    // to 192 of 255.
    EXPECT_EQ(surfacePixel(context->surface, 70, 40) >> 24, 192u);
}

TEST_F(OriginalPath, ZeroLengthTextSegmentIsNeverDrawn) {
    // Segment 1 reports length 0 although its end points lie apart: it is passed over.
    const PF_PathVertex z0 = corner(10, 20), z1 = corner(50, 20), z2 = corner(50, 60);
    outline({z0, z1, z2}, {40, 0, 40});
    params.animateOriginalPath = true;
    params.pathCompletion = {1.0};
    draw();
    auto ref = reference();
    add(ref->cr, segment(z0, z1));
    add(ref->cr, segment(z2, z0));
    cairo_stroke(ref->cr);
    expectSame(*ref);
    // Its start of 0.5 is below the completion of 1.0, so only its zero length can be the reason
    // for passing it over. The next segment starts at the same 0.5.
    expectTrim(params.outlineTrims[0][1], 0.0, 0.5);
    expectTrim(params.outlineTrims[0][2], 0.5, 0.5);
}

TEST_F(OriginalPath, TextSegmentStartingAtTheCompletionAddsNoSubPath) {
    // Segment 0 reports length 0, so segment 1 starts at 0 = the completion: no dot at z1.
    cairo_set_line_cap(context->cr, CAIRO_LINE_CAP_ROUND);
    const PF_PathVertex z0 = corner(10, 20), z1 = corner(50, 20), z2 = corner(50, 60);
    // Segment 0 takes no share of the total of 80, so segments 0 and 1 both start at 0.
    outline({z0, z1, z2}, {0, 40, 40});
    params.animateOriginalPath = true;
    params.pathCompletion = {0.0};
    draw();
    EXPECT_EQ(inked(), 0);
}

TEST_F(OriginalPath, ZeroLengthPathsAddNoSubPath) {
    // Round caps would turn any sub-path of no length into a dot, so even a stray move and curve
    // would be found.
    cairo_set_line_cap(context->cr, CAIRO_LINE_CAP_ROUND);
    mask({a0, a1, a2}, {0, 0});
    params.animateOriginalPath = true;
    draw();
    // The mask's drawing is still on the surface; the count at the end covers both paths together.
    params.outlines.clear();
    outline({t0, t1, t2}, {0, 0, 0});
    params.pathCompletion = {1.0};
    draw();
    EXPECT_EQ(inked(), 0);
}

TEST_F(OriginalPath, ZeroLengthOutlineRevealsNothing) {
    outline({t0, t1, t2}, {0, 0, 0});
    params.animateOriginalPath = true;
    params.pathCompletion = {1.0};
    draw();
    EXPECT_EQ(inked(), 0);
    // The context must also be usable afterwards, so a quiet cairo error does not pass as an empty
    // picture.
    EXPECT_EQ(cairo_status(context->cr), CAIRO_STATUS_SUCCESS);
    expectTrim(params.outlineTrims[0][0], 0.0, 0.0);
}

TEST_F(OriginalPath, TextLayerWithoutOutlinesStrokesNothing) {
    // Neither outlines nor completions exist, so both modes must cope with empty lists.
    params.pathSource = pathSourceText;
    for (bool reveal : {false, true}) {
        params.animateOriginalPath = reveal;
        draw();
        EXPECT_EQ(inked(), 0);
    }
}

TEST_F(OriginalPath, OpacityAndColourOfTheStroke) {
    mask({corner(10, 40), corner(90, 40)}, {80});
    params.originalPathOpacity = 1.0;
    params.originalPathColor = PF_Pixel{7, 255, 0, 0};  // its alpha byte is not used
    params.originalPathWidth = 4;
    draw();
    // Full opacity gives the exact colour on a pixel in the middle of the line.
    EXPECT_EQ(surfacePixel(context->surface, 50, 40), argb(255, 255, 0, 0));
    EXPECT_EQ(surfacePixel(context->surface, 50, 43), 0u);  // width 4: rows 38 to 41
}

}  // namespace
}  // namespace effect::testing
