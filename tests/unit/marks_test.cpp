// The vertex, handle and cap marks. Each step's cairo calls are recorded as
// CairoScript and compared with the calls written out here for the expected
// geometry: the handle lines in one stroke, then every cap filled in one path,
// then each cap outlined on its own; a few cases are also checked on pixels.
#include "render/marks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "drawing_support.h"

namespace effect::testing {
namespace {

// The end angle of a full turn. It has to be the same number the drawing code passes to cairo_arc,
// or the recorded scripts would differ.
constexpr double twoPi = 6.283185307179586;
// Fields are alpha, red, green, blue. The five colours are opaque and differ from one another
// (red, green, blue, yellow, cyan), so one pixel tells which of the fills or strokes was painted
// last there.
const PF_Pixel handleRgb{255, 255, 0, 0};
const PF_Pixel capRgb{255, 0, 255, 0};
const PF_Pixel capStrokeRgb{255, 0, 0, 255};
const PF_Pixel vertexRgb{255, 255, 255, 0};
const PF_Pixel vertexStrokeRgb{255, 0, 255, 255};

// The alpha byte is ignored and the source is opaque. The division by 255.0 matters because the
// scripts are compared as text: every channel must print exactly as the drawing code's does.
void source(cairo_t* cr, const PF_Pixel& c) { cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0); }

// Handle ends are absolute positions, not offsets from the vertex. A handle end equal to the
// vertex position therefore means there is no handle on that side.
PF_PathVertex vertex(double x, double y, double inX, double inY, double outX, double outY) {
    return PF_PathVertex{x, y, inX, inY, outX, outY};
}

// Settings in which every mark is drawn at full size and nothing is clamped; a test changes only
// what it is about. vertexCompletion is not filled in, so a test that turns animation on has to
// supply one entry per vertex.
myParams baseSettings() {
    myParams p{};
    p.animationEnabled = false;
    p.completion = 1.0;
    p.handlesEnabled = true;
    p.handleWidth = 1.5;
    p.handleLength = 1.0;
    p.handleColor = handleRgb;
    p.capStyle = shapeCircle;
    p.capSize = 3.0;
    p.capColor = capRgb;
    // The cap stroke is limited to twice the cap size. Here the limit is 2 * 3 = 6, so 2 passes
    // unchanged.
    p.capStrokeWidth = 2.0;
    p.capStrokeColor = capStrokeRgb;
    p.drawVertices = true;
    p.vertexStyle = shapeSquare;
    p.vertexSize = 4.0;
    p.vertexColor = vertexRgb;
    p.vertexStrokeWidth = 1.0;
    p.vertexStrokeColor = vertexStrokeRgb;
    // A smooth vertex: handles 10 px to either side.
    p.vertices = {vertex(32, 32, 22, 32, 42, 32)};
    return p;
}

// The handle step for one vertex whose (already scaled) handle ends are given,
// caps of the Circle style: lines to both ends, the caps filled together, then
// the outgoing cap's outline before the incoming one's.
void expectedCircleHandleStep(cairo_t* cr, const PF_PathVertex& v, double s, double w, double lineWidth,
                              bool inCap, bool outCap) {
    // Colours, widths and path calls have to come in exactly the order of the step under test, as
    // every one of them may leave a mark in the script.
    source(cr, handleRgb);
    cairo_set_line_width(cr, lineWidth);
    // Each half starts again at the vertex, so the two handles are separate sub-paths and get no
    // join where they meet. A handle of length zero still adds its move and line.
    cairo_move_to(cr, v.x, v.y);
    cairo_line_to(cr, v.tan_in_x, v.tan_in_y);
    cairo_move_to(cr, v.x, v.y);
    cairo_line_to(cr, v.tan_out_x, v.tan_out_y);
    cairo_stroke(cr);
    source(cr, capRgb);
    if (inCap) {
        // The move to the centre makes the arc begin with a line from the centre to its start.
        // This belongs to the fill only; the outlines below use the arc alone.
        cairo_move_to(cr, v.tan_in_x, v.tan_in_y);
        cairo_arc(cr, v.tan_in_x, v.tan_in_y, s, 0, twoPi);
    }
    if (outCap) {
        cairo_move_to(cr, v.tan_out_x, v.tan_out_y);
        cairo_arc(cr, v.tan_out_x, v.tan_out_y, s, 0, twoPi);
    }
    // Both caps are in one path, so they are filled by one call. The call is made even if no cap
    // was added, and the path is then empty.
    cairo_fill(cr);
    source(cr, capStrokeRgb);
    cairo_set_line_width(cr, w);
    // The fill cleared the path, so this arc starts a fresh one. Outlines run outgoing first, the
    // reverse of the fill order, which decides whose outline lies on top where two caps overlap.
    if (outCap) {
        cairo_arc(cr, v.tan_out_x, v.tan_out_y, s, 0, twoPi);
        cairo_close_path(cr);
        cairo_stroke(cr);
    }
    if (inCap) {
        cairo_arc(cr, v.tan_in_x, v.tan_in_y, s, 0, twoPi);
        cairo_close_path(cr);
        cairo_stroke(cr);
    }
}

// ---- shapes ----

struct PathElement {
    // One element of a cairo path, unpacked from cairo's flat array so that a test can index it.
    cairo_path_data_type_t type;
    // One point for a move or a line, three for a curve (two control points and the end), none for
    // a close.
    std::vector<std::pair<double, double>> points;
};

// Adds one mark shape to an empty path and reads the path back without drawing it. The tiny canvas
// is no limit: a path is pure geometry, so a shape at (10, 20) comes back whole although it lies
// outside the 8 x 8 surface. What addMarkShape returned goes to the caller through added.
std::vector<PathElement> shapePath(int32_t style, double cx, double cy, double s, CircleForm form, bool* added) {
    Canvas canvas(8, 8);
    *added = addMarkShape(canvas.cr, style, cx, cy, s, form);
    cairo_path_t* path = cairo_copy_path(canvas.cr);
    std::vector<PathElement> out;
    // A header's length counts the header itself as well as its points, so adding it leads to the
    // next header. A curve has length 4: the header at i and points at i + 1 to i + 3, which is
    // why j starts at 1.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        PathElement e{path->data[i].header.type, {}};
        for (int j = 1; j < path->data[i].header.length; ++j)
            e.points.emplace_back(path->data[i + j].point.x, path->data[i + j].point.y);
        out.push_back(e);
    }
    // cairo_copy_path hands over a copy that the caller has to free; the elements were copied into
    // out before this.
    cairo_path_destroy(path);
    return out;
}

TEST(MarkShapes, DiamondAndSquare) {
    bool added = false;
    // The form matters only to circles, so both forms must give the same points for these two
    // shapes.
    for (CircleForm form : {CircleForm::capFill, CircleForm::closed}) {
        auto d = shapePath(shapeDiamond, 10, 20, 4, form, &added);
        EXPECT_TRUE(added);
        ASSERT_EQ(d.size(), 6u);  // move, three lines, close, and the move cairo adds after a close
        EXPECT_EQ(d[0].type, CAIRO_PATH_MOVE_TO);
        // The size is the distance from the centre to a corner: 10 - 4 = 6. The corners follow as
        // left, top, right, bottom, with y growing downwards.
        EXPECT_EQ(d[0].points[0], std::make_pair(6.0, 20.0));
        EXPECT_EQ(d[1].points[0], std::make_pair(10.0, 16.0));
        EXPECT_EQ(d[2].points[0], std::make_pair(14.0, 20.0));
        EXPECT_EQ(d[3].points[0], std::make_pair(10.0, 24.0));
        EXPECT_EQ(d[4].type, CAIRO_PATH_CLOSE_PATH);

        auto q = shapePath(shapeSquare, 10, 20, 4, form, &added);
        EXPECT_TRUE(added);
        ASSERT_EQ(q.size(), 6u);
        // For the square the size is half a side, so the corners lie at 10 ± 4 and 20 ± 4,
        // starting at the top left and going right, down and left.
        EXPECT_EQ(q[0].points[0], std::make_pair(6.0, 16.0));
        EXPECT_EQ(q[1].points[0], std::make_pair(14.0, 16.0));
        EXPECT_EQ(q[2].points[0], std::make_pair(14.0, 24.0));
        EXPECT_EQ(q[3].points[0], std::make_pair(6.0, 24.0));
        EXPECT_EQ(q[4].type, CAIRO_PATH_CLOSE_PATH);
    }
}

TEST(MarkShapes, CircleForms) {
    bool added = false;
    // Cap fill: a move to the centre, then the arc (which joins it with a line), no close.
    auto fill = shapePath(shapeCircle, 10, 20, 4, CircleForm::capFill, &added);
    EXPECT_TRUE(added);
    ASSERT_GE(fill.size(), 3u);
    EXPECT_EQ(fill[0].type, CAIRO_PATH_MOVE_TO);
    EXPECT_EQ(fill[0].points[0], std::make_pair(10.0, 20.0));
    EXPECT_EQ(fill[1].type, CAIRO_PATH_LINE_TO);
    // The arc starts at angle 0, directly right of the centre: 10 + 4 = 14.
    EXPECT_EQ(fill[1].points[0], std::make_pair(14.0, 20.0));
    // cairo chooses how many curves make up the arc, so only their type is checked and not their
    // number.
    for (size_t i = 2; i < fill.size(); ++i) EXPECT_EQ(fill[i].type, CAIRO_PATH_CURVE_TO);
    // A full turn ends where the arc began, so the outline is complete even without a close.
    EXPECT_EQ(fill.back().points.back(), std::make_pair(14.0, 20.0));

    // Cap outline and vertex mark: the arc alone, closed.
    auto closed = shapePath(shapeCircle, 10, 20, 4, CircleForm::closed, &added);
    EXPECT_TRUE(added);
    ASSERT_GE(closed.size(), 3u);
    EXPECT_EQ(closed[0].type, CAIRO_PATH_MOVE_TO);
    // With no current point the arc opens with its own move to (14, 20), so no line from the
    // centre gets into the outline.
    EXPECT_EQ(closed[0].points[0], std::make_pair(14.0, 20.0));
    EXPECT_EQ(closed[1].type, CAIRO_PATH_CURVE_TO);
    // The close is the last element but one, since cairo puts a move back to the start after it.
    EXPECT_EQ(closed[closed.size() - 2].type, CAIRO_PATH_CLOSE_PATH);
}

TEST(MarkShapes, NoneAndSeparatorAddNothing) {
    for (int32_t style : {int32_t(shapeNone), int32_t(shapeSeparator), int32_t(0), int32_t(6)}) {
        // Starts as true so that the false checked below can only come from the call.
        bool added = true;
        EXPECT_TRUE(shapePath(style, 10, 20, 4, CircleForm::closed, &added).empty());
        EXPECT_FALSE(added);
    }
}

// ---- handleCoordMod ----

TEST(HandleCoordMod, ScalesAboutTheVertex) {
    myParams p = baseSettings();
    p.animationEnabled = true;
    // One completion per vertex; the last argument of handleCoordMod selects the entry.
    p.vertexCompletion = {0.5, 0.25};
    p.handleLength = 2.0;
    // The handle end lies 20 right of and 20 above the vertex, so each axis is scaled from a
    // different sign.
    double x = 10, y = 20, tx = 30, ty = 0;
    handleCoordMod(&x, &y, &tx, &ty, &p, 0);
    EXPECT_DOUBLE_EQ(tx, 30);  // 10 - ((10 - 30) * 0.5) * 2
    EXPECT_DOUBLE_EQ(ty, 0);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    // The handle end is changed in place, so it has to be reset before the second call; otherwise
    // the scaling would add up.
    tx = 30, ty = 0;
    handleCoordMod(&x, &y, &tx, &ty, &p, 1);  // its own entry: 0.25
    // The factor is 0.25 * 2 = 0.5, so half of the offset (20, -20) remains: 10 + 10 = 20 and 20 -
    // 10 = 10.
    EXPECT_DOUBLE_EQ(tx, 20);
    EXPECT_DOUBLE_EQ(ty, 10);
}

TEST(HandleCoordMod, AnimationOffUsesTheOverallCompletion) {
    myParams p = baseSettings();
    // With animation off the factor is completion 1.0 * length 0.5. The handle (30, 0) comes half
    // way back to the vertex (10, 20), to (20, 10), and no per-vertex entry is needed.
    p.handleLength = 0.5;
    double x = 10, y = 20, tx = 30, ty = 0;
    handleCoordMod(&x, &y, &tx, &ty, &p, 0);
    EXPECT_DOUBLE_EQ(tx, 20);
    EXPECT_DOUBLE_EQ(ty, 10);
}

// ---- handle step ----

// One smooth or broken vertex through the handle step: the call sequence for the
// handle ends it should reach, and those ends written back into the vertex.
struct HandleStepCase {
    // Also becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Turns the base settings into this case's. A plain function pointer is enough because the
    // lambdas in the table capture nothing.
    void (*adjust)(myParams&);
    PF_PathVertex drawn;  // the vertex with its handles as scaled by the step
    // The cap size after scaling by the completion. The handle length does not change it: at
    // length 2.0 it is still 3.
    double capSize;
    // The cap outline's width after the limit of twice capSize.
    double capStroke;
    // Whether this end gets a cap: it does when the scaled end differs from the vertex in at least
    // one coordinate.
    bool inCap;
    bool outCap;
    // Whether a real surface stays empty, which the script alone cannot show because calls that
    // paint nothing may be recorded too.
    bool inksNothing;
};

// GoogleTest finds this by the argument's type and prints the case's name on failure; without it
// the struct would be dumped as bytes.
void PrintTo(const HandleStepCase& c, std::ostream* out) { *out << c.name; }

// NaN compares unequal to everything, itself included, so a handle end that holds one counts as
// different from its vertex.
const double nan = std::numeric_limits<double>::quiet_NaN();

const HandleStepCase handleStepCases[] = {
    {"FullSizeWithAnimationOff", [](myParams&) {}, vertex(32, 32, 22, 32, 42, 32), 3, 2, true, true, false},
    {"CompletionZeroCollapsesHandlesAndRemovesCaps",
     [](myParams& p) {
         // With animation on, the entry in vertexCompletion is what scales the vertex. At 0 both
         // handle ends land on the vertex, so the comparison that decides about caps finds no
         // handle.
         p.animationEnabled = true;
         p.completion = 0.0;
         p.vertexCompletion = {0.0};
     },
     vertex(32, 32, 32, 32, 32, 32), 0, 0, false, false, true},
    // The vertex's own entry counts, not the overall completion; the cap
    // stroke is clamped to 2s = 1.5.
    {"HalfCompletionHalvesHandlesCapsAndClampsCapStroke",
     [](myParams& p) {
         p.animationEnabled = true;
         p.completion = 1.0;
         // At 0.25 the 10 px handles shrink to 2.5 px and end at 29.5 and 34.5, while the cap size
         // falls from 3 to 0.75.
         p.vertexCompletion = {0.25};
         p.capStrokeWidth = 2.0;
     },
     vertex(32, 32, 29.5, 32, 34.5, 32), 0.75, 1.5, true, true, false},
    {"CornerVertexGetsNoCaps", [](myParams& p) { p.vertices = {vertex(32, 32, 32, 32, 32, 32)}; },
     vertex(32, 32, 32, 32, 32, 32), 3, 2, false, false, true},
    {"OneSidedHandleGetsOneCap", [](myParams& p) { p.vertices = {vertex(32, 32, 32, 32, 32, 44)}; },
     vertex(32, 32, 32, 32, 32, 44), 3, 2, false, true, false},
    {"Length200PercentDoublesTheDistance", [](myParams& p) { p.handleLength = 2.0; },
     vertex(32, 32, 12, 32, 52, 32), 3, 2, true, true, false},
    // The incoming end gets a cap (at the NaN point), the outgoing none.
    {"NaNTangentCountsAsUnequal", [](myParams& p) { p.vertices = {vertex(32, 32, 32, nan, 32, 32)}; },
     vertex(32, 32, 32, nan, 32, 32), 3, 2, true, false, false},
};

// Needed for the NaN case: a plain comparison would call a NaN that was written back unchanged a
// difference.
bool sameCoordinate(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

class HandleStep : public ::testing::TestWithParam<HandleStepCase> {};

TEST_P(HandleStep, DrawsTheScaledHandlesAndWritesThemBack) {
    const HandleStepCase& c = GetParam();
    myParams p = baseSettings();
    c.adjust(p);
    // Copied before the first drawing, because drawHandles replaces the handle ends in p by the
    // scaled ones. Drawing p again would scale them a second time.
    const myParams before = p;
    const std::string got = recordScript([&](cairo_t* cr) { drawHandles(&p, cr); });
    const std::string want = recordScript([&](cairo_t* cr) {
        // The handle line's width is 1.5 in every case: unlike the caps, the line does not get
        // thinner with the completion.
        expectedCircleHandleStep(cr, c.drawn, c.capSize, c.capStroke, 1.5, c.inCap, c.outCap);
    });
    EXPECT_EQ(got, want);
    if (c.inCap && c.outCap) {
        // One stroke of the handle lines, one fill of both caps, one stroke per cap outline.
        EXPECT_EQ(countToken(got, "fill+"), 1);
        EXPECT_EQ(countToken(got, "stroke+"), 3);
    }

    // p still holds what the recorded run wrote back, so these are the ends the script was drawn
    // with.
    const PF_PathVertex& v = p.vertices[0];
    EXPECT_TRUE(sameCoordinate(v.tan_in_x, c.drawn.tan_in_x) && sameCoordinate(v.tan_in_y, c.drawn.tan_in_y) &&
                sameCoordinate(v.tan_out_x, c.drawn.tan_out_x) && sameCoordinate(v.tan_out_y, c.drawn.tan_out_y))
        << "handle ends written back: " << v.tan_in_x << "," << v.tan_in_y << " " << v.tan_out_x << "," << v.tan_out_y;

    // Starts from the unscaled copy, so that this run on real pixels sees the same input as the
    // recorded one.
    myParams again = before;
    Canvas canvas(64, 64);
    drawHandles(&again, canvas.cr);
    EXPECT_EQ(countInked(canvas.surface) == 0, c.inksNothing);
}

// GoogleTest appends the returned string to the suite's name, so a single case can be selected by
// it.
INSTANTIATE_TEST_SUITE_P(Marks, HandleStep, ::testing::ValuesIn(handleStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HandleStepChecks, Length200PercentPutsTheCapsTwiceAsFar) {
    myParams p = baseSettings();
    p.handleLength = 2.0;
    // The caps' centres are inked at 20 px from the vertex, not at 10.
    Canvas canvas(64, 64);
    drawHandles(&p, canvas.cr);
    // The caps' centres are at 32 ± 20, that is 52 and 12. The outline covers radius 2 to 4 around
    // each, so a pixel touching the centre shows the pure fill colour.
    EXPECT_EQ(surfacePixel(canvas.surface, 52, 32), argb(255, 0, 255, 0));  // cap colour
    EXPECT_EQ(surfacePixel(canvas.surface, 11, 31), argb(255, 0, 255, 0));
    // The handle line covers only y 31.25 to 32.75, so rows 35 and 29 could be inked here only by
    // a cap left at the old distance of 10 px.
    EXPECT_EQ(surfacePixel(canvas.surface, 42, 35), 0u);  // where the cap was at 100 %, off the line
    EXPECT_EQ(surfacePixel(canvas.surface, 21, 29), 0u);
}

TEST(HandleStepChecks, Length0PercentRemovesEveryCap) {
    myParams p = baseSettings();
    p.handleLength = 0.0;
    // A second vertex whose handles run along both axes, so that a scaling missed on one axis
    // would show.
    p.vertices.push_back(vertex(10, 10, 0, 0, 20, 5));
    Canvas canvas(64, 64);
    drawHandles(&p, canvas.cr);
    // The cap size is still 3 here. The caps vanish because the scaled ends coincide with their
    // vertex, and a handle line of length zero leaves no ink.
    EXPECT_EQ(countInked(canvas.surface), 0);
    for (const PF_PathVertex& v : p.vertices) {
        EXPECT_EQ(v.tan_in_x, v.x);
        EXPECT_EQ(v.tan_in_y, v.y);
        EXPECT_EQ(v.tan_out_x, v.x);
        EXPECT_EQ(v.tan_out_y, v.y);
    }
}

TEST(HandleStepChecks, HandlesOffDrawsNothingWhateverTheCaps) {
    myParams p = baseSettings();
    p.handlesEnabled = false;
    const std::string got = recordScript([&](cairo_t* cr) { drawHandles(&p, cr); });
    // Compared with the script of a callback that does nothing, since a recording may hold text of
    // its own even when nothing is drawn.
    EXPECT_EQ(got, recordScript([](cairo_t*) {}));
    EXPECT_EQ(p.vertices[0].tan_in_x, 22);  // untouched
}

TEST(HandleStepChecks, CapStyleNoneLeavesHandlesWithoutCaps) {
    myParams p = baseSettings();
    p.capStyle = shapeNone;
    Canvas canvas(64, 64);
    drawHandles(&p, canvas.cr);
    // Only the handle line's red: no cap fill or outline colour anywhere.
    EXPECT_GT(countInked(canvas.surface), 0);
    // The low 16 bits are the green and blue bytes. The handle's red sets neither, even on partly
    // covered pixels, whereas a cap fill (green) or outline (blue) would.
    EXPECT_EQ(countPixels(canvas.surface, [](int, int, uint32_t px) { return (px & 0xFFFF) != 0; }), 0);
    // The line stays within rows 31 and 32. A cap of size 3 with its outline would reach 4 px from
    // y 32 and so leave rows 30 to 34.
    EXPECT_EQ(countPixels(canvas.surface, [](int, int y, uint32_t px) { return px != 0 && (y < 30 || y > 34); }), 0);
}

TEST(HandleStepChecks, DiamondAndSquareCaps) {
    for (int32_t style : {int32_t(shapeDiamond), int32_t(shapeSquare)}) {
        myParams p = baseSettings();
        p.capStyle = style;
        const std::string got = recordScript([&](cairo_t* cr) { drawHandles(&p, cr); });
        const std::string want = recordScript([&](cairo_t* cr) {
            source(cr, handleRgb);
            cairo_set_line_width(cr, 1.5);
            cairo_move_to(cr, 32, 32);
            cairo_line_to(cr, 22, 32);
            cairo_move_to(cr, 32, 32);
            cairo_line_to(cr, 42, 32);
            cairo_stroke(cr);
            source(cr, capRgb);
            // Half the shape's width is the cap size 3, so the square's sides are 6 long. Only
            // three lines are drawn; the close adds the fourth side and, in the outline, a proper
            // join at the first corner.
            auto shape = [&](double cx, double cy) {
                if (style == shapeDiamond) {
                    cairo_move_to(cr, cx - 3, cy);
                    cairo_rel_line_to(cr, 3, -3);
                    cairo_rel_line_to(cr, 3, 3);
                    cairo_rel_line_to(cr, -3, 3);
                } else {
                    cairo_move_to(cr, cx - 3, cy - 3);
                    cairo_rel_line_to(cr, 6, 0);
                    cairo_rel_line_to(cr, 0, 6);
                    cairo_rel_line_to(cr, -6, 0);
                }
                cairo_close_path(cr);
            };
            // Incoming cap first in the shared fill, outgoing cap first in the outlines below, the
            // same order as for circles.
            shape(22, 32);
            shape(42, 32);
            cairo_fill(cr);
            source(cr, capStrokeRgb);
            cairo_set_line_width(cr, 2);
            shape(42, 32);
            cairo_stroke(cr);
            shape(22, 32);
            cairo_stroke(cr);
        });
        // The style is printed on failure because both shapes run through one test.
        EXPECT_EQ(got, want) << style;
    }
}

TEST(HandleStepChecks, ManyVerticesShareOneStrokeAndOneFill) {
    myParams p = baseSettings();
    // A horizontal pair of handles, a vertical pair and a corner, whose handle ends equal the
    // vertex and so give no caps.
    p.vertices = {vertex(10, 10, 5, 10, 15, 10), vertex(40, 40, 40, 35, 40, 45), vertex(20, 50, 20, 50, 20, 50)};
    const std::string got = recordScript([&](cairo_t* cr) { drawHandles(&p, cr); });
    EXPECT_EQ(countToken(got, "fill+"), 1);
    // One stroke of the handle lines, one per cap outline (four caps; the corner has none).
    EXPECT_EQ(countToken(got, "stroke+"), 1 + 4);
}

// ---- vertex step ----

void expectedSquare(cairo_t* cr, double cx, double cy, double s) {
    // Only adds to the current path, without a colour or a drawing call, so several squares can be
    // gathered before one fill. It runs clockwise from the top left corner.
    cairo_move_to(cr, cx - s, cy - s);
    cairo_rel_line_to(cr, 2 * s, 0);
    cairo_rel_line_to(cr, 0, 2 * s);
    cairo_rel_line_to(cr, -2 * s, 0);
    cairo_close_path(cr);
}

TEST(VertexStep, FillsThenOutlines) {
    myParams p = baseSettings();
    // The handle ends are far from the vertices on purpose: this step uses the positions only and
    // must ignore them.
    p.vertices = {vertex(10, 10, 0, 0, 0, 0), vertex(40, 20, 0, 0, 0, 0)};
    const std::string got = recordScript([&](cairo_t* cr) { drawVertices(&p, cr); });
    const std::string want = recordScript([&](cairo_t* cr) {
        source(cr, vertexRgb);
        // Both squares go into one path and are filled together; the outlines that follow are
        // stroked one at a time.
        expectedSquare(cr, 10, 10, 4);
        expectedSquare(cr, 40, 20, 4);
        cairo_fill(cr);
        source(cr, vertexStrokeRgb);
        cairo_set_line_width(cr, 1);
        expectedSquare(cr, 10, 10, 4);
        cairo_stroke(cr);
        // The width is set anew for each outline. Its limit of twice the size depends on the
        // vertex's own completion, so two vertices may need different widths.
        cairo_set_line_width(cr, 1);
        expectedSquare(cr, 40, 20, 4);
        cairo_stroke(cr);
    });
    EXPECT_EQ(got, want);
}

TEST(VertexStep, CircleIsClosed) {
    myParams p = baseSettings();
    p.vertexStyle = shapeCircle;
    p.animationEnabled = true;
    // The size is 4 * 0.5 = 2 although the overall completion is 1.0, so the vertex's own entry is
    // the one that counts.
    p.vertexCompletion = {0.5};
    p.vertexStrokeWidth = 8;  // more than 2s = 4
    const std::string got = recordScript([&](cairo_t* cr) { drawVertices(&p, cr); });
    const std::string want = recordScript([&](cairo_t* cr) {
        source(cr, vertexRgb);
        // No move to the centre comes first, unlike in a cap's fill: the vertex mark uses the
        // closed form for both its fill and its outline.
        cairo_arc(cr, 32, 32, 2, 0, twoPi);
        cairo_close_path(cr);
        cairo_fill(cr);
        source(cr, vertexStrokeRgb);
        cairo_set_line_width(cr, 4);
        cairo_arc(cr, 32, 32, 2, 0, twoPi);
        cairo_close_path(cr);
        cairo_stroke(cr);
    });
    EXPECT_EQ(got, want);
}

TEST(VertexStep, SoloStrokeDrawsOutlinesOnly) {
    myParams p = baseSettings();
    p.soloStroke = true;
    p.vertexStrokeWidth = 2;  // the outline covers x 27 to 29 on the left edge
    const std::string got = recordScript([&](cairo_t* cr) { drawVertices(&p, cr); });
    EXPECT_EQ(countToken(got, "fill+"), 0);
    EXPECT_EQ(countToken(got, "stroke+"), 1);

    Canvas canvas(64, 64);
    drawVertices(&p, canvas.cr);
    // The square runs from 28 to 36 and the stroke reaches 1 px inwards, so everything from 29 to
    // 35 stays empty.
    EXPECT_EQ(surfacePixel(canvas.surface, 32, 32), 0u);  // hollow centre
    EXPECT_EQ(surfacePixel(canvas.surface, 28, 32), argb(255, 0, 255, 255));  // outline edge
}

TEST(VertexStep, SoloStrokeStillFillsCaps) {
    myParams p = baseSettings();
    p.soloStroke = true;
    Canvas canvas(64, 64);
    drawHandles(&p, canvas.cr);
    // This pixel touches the outgoing cap's centre, inside the outline's inner radius of 2, so
    // green here means that the fill was painted. soloStroke acts on the vertex marks alone.
    EXPECT_EQ(surfacePixel(canvas.surface, 42, 32), argb(255, 0, 255, 0));
}

TEST(VertexStep, CompletionZeroDrawsNothing) {
    // All three shapes are tried because each collapses in its own way: a circle of radius 0 is
    // not the same path as a square with sides of 0.
    for (int32_t style : {int32_t(shapeCircle), int32_t(shapeDiamond), int32_t(shapeSquare)}) {
        myParams p = baseSettings();
        p.vertexStyle = style;
        p.animationEnabled = true;
        p.completion = 0.0;
        p.vertexCompletion = {0.0};
        Canvas canvas(64, 64);
        drawVertices(&p, canvas.cr);
        EXPECT_EQ(countInked(canvas.surface), 0) << style;
    }
}

TEST(VertexStep, StyleNoneDrawsNothing) {
    myParams p = baseSettings();
    p.vertexStyle = shapeNone;
    p.drawVertices = false;  // as the render sets it for None
    const std::string got = recordScript([&](cairo_t* cr) { drawVertices(&p, cr); });
    // With drawVertices off, not even a colour may be set, so the script has to equal that of an
    // empty callback.
    EXPECT_EQ(got, recordScript([](cairo_t*) {}));

    p.drawVertices = true;  // even when asked to, None adds no shape
    Canvas canvas(64, 64);
    drawVertices(&p, canvas.cr);
    // Only the pixels are compared this time, as the step may still set colours and widths around
    // an empty path.
    EXPECT_EQ(countInked(canvas.surface), 0);
}

TEST(VertexStep, AnimationOffUsesFullSize) {
    myParams p = baseSettings();
    p.completion = 1.0;
    // At 0.1 the half-size would be 0.4, and the pixel (30, 34) checked below would be empty.
    p.vertexCompletion = {0.1};  // ignored while animation is off
    Canvas canvas(64, 64);
    drawVertices(&p, canvas.cr);
    // The square of half-size 4 around (32, 32) is filled in the vertex colour.
    EXPECT_EQ(surfacePixel(canvas.surface, 32, 32), argb(255, 255, 255, 0));
    EXPECT_EQ(surfacePixel(canvas.surface, 30, 34), argb(255, 255, 255, 0));
    // The square ends at x 36 and its outline at 36.5, so pixel 37 is the first one fully outside.
    EXPECT_EQ(surfacePixel(canvas.surface, 37, 32), 0u);
}

}  // namespace
}  // namespace effect::testing
