/*
 * Checks parseSvgPath, which turns SVG path data into shapes whose vertices carry absolute
 * incoming and outgoing handles. Commands with exact results are compared vertex by vertex from a
 * table. Arcs are judged by geometry instead: pointOn samples each cubic piece, and Ellipse turns
 * each sample into a distance test and an angle, from which checkOnEllipseAndSweep adds up
 * direction and extent. Malformed input must raise SvgPathError with an exact position and
 * message, and huge coordinates must still give finite handles.
 */
#include "emulator/layers/svg_path.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/expected_shapes.h"

namespace emulator::testing {
namespace {

// Written out because standard C++ before C++20 has no pi constant, and M_PI is an extension.
constexpr double pi = 3.14159265358979323846;

// One row of the command table. Each expected shape is a closed flag and its vertices, and a
// vertex written out in full is x, y, incoming handle, outgoing handle, all in absolute
// coordinates even where the path data is relative.
struct PathCase {
    const char* name;
    const char* data;
    std::vector<ExpectedShape> shapes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PathCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name << ": \"" << c.data << '"'; }

class SvgPathCommands : public ::testing::TestWithParam<PathCase> {};

// Only the parse result is compared, so a new command case needs just a table row.
TEST_P(SvgPathCommands, GivesExpectedVertices) {
    const PathCase& c = GetParam();
    expectShapes(parseSvgPath(c.data), c.shapes);
}

// Quadratics are stored as cubics, each handle going two thirds of the way to the control point:
// for "M0 0 Q30 30 60 0" they are (20, 20) and (40, 20). A following T mirrors the quadratic
// control point, not the cubic handle: (30, 30) about (60, 0) is (90, -30), so the next handles
// are (80, -20) and (100, -20). S mirrors the last cubic control point in the same way. After a
// command of another kind, both start from the current point instead.
INSTANTIATE_TEST_SUITE_P(
    Data, SvgPathCommands,
    ::testing::Values(
        PathCase{"empty", "", {}},
        PathCase{"blank", " \t\r\n ", {}},
        PathCase{"lone move-to", "M1 2", {{false, {corner(1, 2)}}}},
        PathCase{"lone move-to then a subpath", "M1 2 M3 4 L5 6",
                 {{false, {corner(1, 2)}}, {false, {corner(3, 4), corner(5, 6)}}}},
        PathCase{"L absolute", "M0 0 L10 20", {{false, {corner(0, 0), corner(10, 20)}}}},
        PathCase{"l relative", "M5 5 l10 20", {{false, {corner(5, 5), corner(15, 25)}}}},
        PathCase{"m relative at the start is absolute", "m10 20", {{false, {corner(10, 20)}}}},
        PathCase{"H and V absolute", "M1 2 H10 V20", {{false, {corner(1, 2), corner(10, 2), corner(10, 20)}}}},
        PathCase{"h and v relative", "M1 2 h10 v20", {{false, {corner(1, 2), corner(11, 2), corner(11, 22)}}}},
        PathCase{"C absolute", "M0 0 C1 2 3 4 5 6", {{false, {{0, 0, 0, 0, 1, 2}, {5, 6, 3, 4, 5, 6}}}}},
        PathCase{"c relative to the segment start", "M10 10 c1 2 3 4 5 6",
                 {{false, {{10, 10, 10, 10, 11, 12}, {15, 16, 13, 14, 15, 16}}}}},
        PathCase{"S after C reflects its second control point", "M0 0 C0 10 10 10 10 0 S20 -10 20 0",
                 {{false, {{0, 0, 0, 0, 0, 10}, {10, 0, 10, 10, 10, -10}, {20, 0, 20, -10, 20, 0}}}}},
        PathCase{"s relative after c", "M0 0 c0 10 10 10 10 0 s10 -10 10 0",
                 {{false, {{0, 0, 0, 0, 0, 10}, {10, 0, 10, 10, 10, -10}, {20, 0, 20, -10, 20, 0}}}}},
        PathCase{"S after S keeps reflecting", "M0 0 C0 10 10 10 10 0 S20 -10 20 0 S30 10 30 0",
                 {{false,
                   {{0, 0, 0, 0, 0, 10}, {10, 0, 10, 10, 10, -10}, {20, 0, 20, -10, 20, 10}, {30, 0, 30, 10, 30, 0}}}}},
        PathCase{"S after a line starts at the current point", "M0 0 L10 0 S20 10 30 0",
                 {{false, {corner(0, 0), corner(10, 0), {30, 0, 20, 10, 30, 0}}}}},
        PathCase{"S after Q does not reflect the quadratic", "M0 0 Q15 30 30 0 S40 10 50 0",
                 {{false, {{0, 0, 0, 0, 10, 20}, {30, 0, 20, 20, 30, 0}, {50, 0, 40, 10, 50, 0}}}}},
        PathCase{"Q raised to a cubic", "M0 0 Q30 30 60 0", {{false, {{0, 0, 0, 0, 20, 20}, {60, 0, 40, 20, 60, 0}}}}},
        PathCase{"q relative", "M10 10 q30 30 60 0",
                 {{false, {{10, 10, 10, 10, 30, 30}, {70, 10, 50, 30, 70, 10}}}}},
        PathCase{"T after Q reflects its control point", "M0 0 Q30 30 60 0 T120 0",
                 {{false, {{0, 0, 0, 0, 20, 20}, {60, 0, 40, 20, 80, -20}, {120, 0, 100, -20, 120, 0}}}}},
        PathCase{"t relative after q", "M0 0 q30 30 60 0 t60 0",
                 {{false, {{0, 0, 0, 0, 20, 20}, {60, 0, 40, 20, 80, -20}, {120, 0, 100, -20, 120, 0}}}}},
        PathCase{"T after T keeps reflecting", "M0 0 Q30 30 60 0 T120 0 T180 0",
                 {{false,
                   {{0, 0, 0, 0, 20, 20},
                    {60, 0, 40, 20, 80, -20},
                    {120, 0, 100, -20, 140, 20},
                    {180, 0, 160, 20, 180, 0}}}}},
        PathCase{"T alone is a straight quadratic", "M0 0 L30 0 T60 0",
                 {{false, {corner(0, 0), corner(30, 0), {60, 0, 40, 0, 60, 0}}}}},
        PathCase{"T after C does not reflect the cubic", "M0 0 C0 10 10 10 10 0 T40 0",
                 {{false, {{0, 0, 0, 0, 0, 10}, {10, 0, 10, 10, 10, 0}, {40, 0, 20, 0, 40, 0}}}}},
        PathCase{"pairs after M are line-tos", "M0 0 10 0 10 10",
                 {{false, {corner(0, 0), corner(10, 0), corner(10, 10)}}}},
        PathCase{"pairs after m are relative line-tos", "m1 1 2 0 0 2",
                 {{false, {corner(1, 1), corner(3, 1), corner(3, 3)}}}},
        PathCase{"repeated l, h and c arguments", "M0 0 l1 0, 0 1 h1 2 c0 1 1 1 1 0 0 1 1 1 1 0",
                 {{false,
                   {corner(0, 0), corner(1, 0), corner(1, 1), corner(2, 1), {4, 1, 4, 1, 4, 2},
                    {5, 1, 5, 2, 5, 2}, {6, 1, 6, 2, 6, 1}}}}},
        PathCase{"Z adds a closing segment", "M0 0 L10 0 L10 10 Z",
                 {{true, {corner(0, 0), corner(10, 0), corner(10, 10)}}}},
        PathCase{"Z drops a closing duplicate", "M0 0 L10 0 L10 10 L0 0 Z",
                 {{true, {corner(0, 0), corner(10, 0), corner(10, 10)}}}},
        PathCase{"Z merges the last handle into the first vertex", "M0 0 L10 0 C10 10 0 10 0 0 z",
                 {{true, {{0, 0, 0, 10, 0, 0}, {10, 0, 10, 0, 10, 10}}}}},
        PathCase{"relative duplicate within rounding is dropped", "M0 0 l0.1 0 l0.2 0 l-0.3 0.5 l0 -0.5 z",
                 {{true, {corner(0, 0), corner(0.1, 0), corner(0.3, 0), corner(0, 0.5)}}}},
        PathCase{"a command after Z starts at the subpath start", "M5 5 L10 5 L10 10 Z l0 5",
                 {{true, {corner(5, 5), corner(10, 5), corner(10, 10)}}, {false, {corner(5, 5), corner(5, 10)}}}},
        PathCase{"m after Z is relative to the subpath start", "M5 5 L10 5 L10 10 Z m1 1 h1",
                 {{true, {corner(5, 5), corner(10, 5), corner(10, 10)}}, {false, {corner(6, 6), corner(7, 6)}}}},
        PathCase{"several subpaths in order", "M0 0 h1 v1 z M10 10 h1 M20 20 v1 z",
                 {{true, {corner(0, 0), corner(1, 0), corner(1, 1)}},
                  {false, {corner(10, 10), corner(11, 10)}},
                  {true, {corner(20, 20), corner(20, 21)}}}},
        PathCase{"exponent then a fraction", "M1e2.5", {{false, {corner(100, 0.5)}}}},
        PathCase{"fractions run together", "M.5.5", {{false, {corner(0.5, 0.5)}}}},
        PathCase{"signs separate numbers", "M-1-2", {{false, {corner(-1, -2)}}}},
        PathCase{"signed exponents, commas, trailing dot", "M1E+1,2e-1L+3.,-.25",
                 {{false, {corner(10, 0.2), corner(3, -0.25)}}}},
        PathCase{"no space after command letters", "M1,2L3,4", {{false, {corner(1, 2), corner(3, 4)}}}}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so spaces
        // and punctuation are dropped.
        std::string name;
        // The cast in the loop matters because isalnum is undefined for negative char values other
        // than EOF.
        for (const char* p = info.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        // The index keeps names unique even if two are equal once stripped. The second row becomes
        // "blank_1".
        return name + "_" + std::to_string(info.index);
    });

// Cubic Bezier of one segment at parameter t.
PF_PathVertex pointOn(const PF_PathVertex& a, const PF_PathVertex& b, double t) {
    // Handles are absolute points, so they serve directly as the two inner control points: the
    // outgoing one of a, then the incoming one of b.
    const double u = 1.0 - t;
    // These weights sum to 1 for every t. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, and at t = 1
    // only b itself counts.
    const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    // Only x and y are filled in; the handles of the returned vertex stay zero and mean nothing.
    PF_PathVertex p{};
    p.x = w0 * a.x + w1 * a.tan_out_x + w2 * b.tan_in_x + w3 * b.x;
    p.y = w0 * a.y + w1 * a.tan_out_y + w2 * b.tan_in_y + w3 * b.y;
    return p;
}

// An ellipse with centre, radii and a rotation in degrees, while the angles passed to and from its
// methods are in radians. The two methods are inverses: level gives back the angle given to at, up
// to whole turns.
struct Ellipse {
    double cx, cy, rx, ry, phiDeg;

    // Point at parametric angle t, y down as the layer is.
    void at(double t, double& x, double& y) const {
        // The point is scaled by the radii first and rotated after, so t is measured from the
        // ellipse's own x axis, not the layer's.
        const double phi = phiDeg * pi / 180, ex = rx * std::cos(t), ey = ry * std::sin(t);
        x = cx + std::cos(phi) * ex - std::sin(phi) * ey;
        y = cy + std::sin(phi) * ex + std::cos(phi) * ey;
    }
    // 1 on the ellipse; also gives the parametric angle.
    double level(double x, double y, double& t) const {
        // Undoes at step by step: move the centre to the origin, rotate by -phi, divide by the
        // radii. That maps the ellipse to the unit circle, where u * u + v * v is 1. Both radii
        // must be nonzero.
        const double phi = phiDeg * pi / 180, dx = x - cx, dy = y - cy;
        const double u = (std::cos(phi) * dx + std::sin(phi) * dy) / rx;
        const double v = (-std::sin(phi) * dx + std::cos(phi) * dy) / ry;
        // atan2 gives an angle between -pi and pi, so it can jump by a full turn between
        // neighbouring points; callers that add up angles must unwrap it.
        t = std::atan2(v, u);
        return u * u + v * v;
    }
};

// Walks every piece's ends and midpoints: all must lie on the ellipse, and the
// unwrapped angle they sweep gives direction and extent of the arc.
double checkOnEllipseAndSweep(const PathShape& shape, const Ellipse& e) {
    double total = 0.0, previous = 0.0;
    // The first vertex supplies the starting angle, so the shape must have at least one vertex.
    e.level(shape.vertices.front().x, shape.vertices.front().y, previous);
    // Vertex s + 1 is read without wrapping round, so this expects an open shape with one vertex
    // more than it has segments.
    for (int s = 0; s < shape.segmentCount(); ++s) {
        const PF_PathVertex& a = shape.vertices[s];
        const PF_PathVertex& b = shape.vertices[s + 1];
        double pieceSweep = 0.0;
        // Stepping by halves keeps each change of angle well below half a turn, as the unwrapping
        // below needs. The end of one segment is the start of the next, so t = 0 is left out.
        for (double t : {0.5, 1.0}) {
            const PF_PathVertex p = pointOn(a, b, t);
            double angle = 0.0;
            // The usual cubic for a circular arc touches the circle at its midpoint as well as its
            // ends, and scaling and rotating keep that true. This is why such a tight tolerance
            // holds here; at other values of t the cubic is slightly off.
            EXPECT_NEAR(e.level(p.x, p.y, angle), 1.0, 1e-9) << "segment " << s << " t " << t;
            // The smaller turn is the real one: going from 170 to -170 degrees gives -340 at
            // first, and adding a full turn makes it 20.
            double d = angle - previous;
            while (d > pi) d -= 2 * pi;
            while (d < -pi) d += 2 * pi;
            pieceSweep += d;
            previous = angle;
        }
        // The error of a cubic arc grows quickly with its angle, so long arcs must be split into
        // pieces. The small allowance absorbs rounding on exact quarter turns.
        EXPECT_LE(std::fabs(pieceSweep), pi / 2 + 1e-9) << "segment " << s << " spans more than a quarter turn";
        total += pieceSweep;
    }
    // Radians, signed: positive when the angle increases, which is clockwise on screen because y
    // points down.
    return total;
}

// One combination of the two SVG arc flags with the arc it must select. Two ellipses of given
// radii and rotation pass through both end points, and each offers two ways round, so the flags
// choose among four arcs.
struct ArcCase {
    bool large, sweep;
    bool mirroredCentre;  // the centre on the other side of the chord
    double sweepDeg;      // signed, positive = increasing angle (clockwise on screen)
    // The fewest pieces of at most 90 degrees: 100 degrees needs 2, and 260 needs 3.
    int pieces;
};

class SvgPathArcs : public ::testing::TestWithParam<ArcCase> {};

// The end points are computed from a known ellipse, so the centre the parser has to recover is
// known in advance.
TEST_P(SvgPathArcs, StaysOnTheEllipseAndSweepsTheRightWay) {
    // An ellipse rotated 30 degrees; the arc runs from angle 0 to 100 degrees on it.
    const Ellipse e{50, 40, 20, 10, 30};
    double x1, y1, x2, y2;
    e.at(0, x1, y1);
    e.at(100 * pi / 180, x2, y2);
    const ArcCase& c = GetParam();
    // The second ellipse is the first one turned half round about the chord's midpoint, so the two
    // centres add up to the same sum as the two end points.
    const Ellipse expected = c.mirroredCentre ? Ellipse{x1 + x2 - e.cx, y1 + y2 - e.cy, e.rx, e.ry, e.phiDeg} : e;

    char absolute[200], relative[200];
    // Seventeen significant digits bring a double back unchanged, so printing adds no error to the
    // 1e-9 checks. The bool flags are promoted to int, as %d expects.
    std::snprintf(absolute, sizeof absolute, "M%.17g %.17g A20 10 30 %d %d %.17g %.17g", x1, y1, c.large, c.sweep, x2,
                  y2);
    // Only the end point becomes an offset in the relative form; radii, rotation and flags stay as
    // they are. The commas also exercise the other separator.
    std::snprintf(relative, sizeof relative, "M%.17g %.17g a20,10,30,%d,%d,%.17g,%.17g", x1, y1, c.large, c.sweep,
                  x2 - x1, y2 - y1);
    for (const char* data : {absolute, relative}) {
        SCOPED_TRACE(data);
        const std::vector<PathShape> shapes = parseSvgPath(data);
        // The checks below index the first shape, so a wrong count has to end the test here.
        ASSERT_EQ(shapes.size(), 1u);
        const PathShape& arc = shapes[0];
        EXPECT_FALSE(arc.closed);
        EXPECT_EQ(arc.segmentCount(), c.pieces);
        EXPECT_NEAR(arc.vertices.back().x, x2, 1e-9);
        EXPECT_NEAR(arc.vertices.back().y, y2, 1e-9);
        // Comparing the signed sweep tells all four arcs apart, even where two share an ellipse:
        // 100 and -260 degrees join the same points in opposite directions.
        EXPECT_NEAR(checkOnEllipseAndSweep(arc, expected) * 180 / pi, c.sweepDeg, 1e-6);
    }
}

// Unequal flags keep the original centre and equal flags take the mirrored one. Seen from the
// mirrored centre the arc runs from 280 to 180 degrees, which is -100 the short way or 260 the
// long way.
INSTANTIATE_TEST_SUITE_P(FlagCombinations, SvgPathArcs,
                         ::testing::Values(ArcCase{false, true, false, 100, 2}, ArcCase{true, false, false, -260, 3},
                                           ArcCase{false, false, true, -100, 2}, ArcCase{true, true, true, 260, 3}));

TEST(SvgPathArcs, TooSmallRadiiGrowToReachTheEndPoint) {
    // Radius 1 cannot span 10 pixels; it grows to 5, giving a half circle about (5, 0).
    const std::vector<PathShape> shapes = parseSvgPath("M0 0 A1 1 0 0 1 10 0");
    ASSERT_EQ(shapes.size(), 1u);
    // A half turn makes two quarter pieces, so vertices[1] below is the middle of the arc.
    ASSERT_EQ(shapes[0].segmentCount(), 2);
    EXPECT_NEAR(checkOnEllipseAndSweep(shapes[0], Ellipse{5, 0, 5, 5, 0}) * 180 / pi, 180, 1e-6);
    // Sweeping clockwise on screen from the left end passes over the top.
    EXPECT_NEAR(shapes[0].vertices[1].x, 5, 1e-9);
    // Negative y is up, since layer coordinates grow downwards.
    EXPECT_NEAR(shapes[0].vertices[1].y, -5, 1e-9);

    // Unequal radii keep their ratio as they grow.
    const std::vector<PathShape> oval = parseSvgPath("M0 0 A2 1 0 0 0 40 0");
    ASSERT_EQ(oval.size(), 1u);
    // Half the chord is 20, so radii 2 and 1 both grow tenfold to 20 and 10. A zero sweep flag
    // makes the angle decrease, hence -180.
    EXPECT_NEAR(checkOnEllipseAndSweep(oval[0], Ellipse{20, 0, 20, 10, 0}) * 180 / pi, -180, 1e-6);
}

TEST(SvgPathArcs, ZeroRadiusIsAStraightLine) {
    // One zero radius is enough, whichever it is, and flags and rotation then have no effect. The
    // relative case starts at the origin, so it ends at the same point.
    for (const char* data : {"M0 0 A0 5 0 1 1 10 20", "M0 0 A5 0 0 0 1 10 20", "M0 0 a0 0 45 1 0 10 20"}) {
        SCOPED_TRACE(data);
        expectShapes(parseSvgPath(data), {{false, {corner(0, 0), corner(10, 20)}}});
    }
}

// The arc adds no vertex at all, not even a duplicate, although its flags ask for a large arc.
TEST(SvgPathArcs, IdenticalEndPointsDrawNothing) {
    expectShapes(parseSvgPath("M5 5 A10 10 0 1 1 5 5"), {{false, {corner(5, 5)}}});
}

TEST(SvgPathArcs, PackedFlagsAndNegativeRadii) {
    // "1110 0": flags 1 and 1, then the end point 10 0.
    const std::vector<PathShape> packed = parseSvgPath("M0 0a5 5 0 1110 0");
    // Negative radii count by their absolute value, so this must be the same arc as the packed
    // one.
    const std::vector<PathShape> spaced = parseSvgPath("M0 0 a-5 -5 0 1 1 10 0");
    ASSERT_EQ(packed.size(), 1u);
    ASSERT_EQ(spaced.size(), 1u);
    EXPECT_NEAR(packed[0].vertices.back().x, 10, 1e-9);
    EXPECT_NEAR(checkOnEllipseAndSweep(packed[0], Ellipse{5, 0, 5, 5, 0}) * 180 / pi, 180, 1e-6);
    ASSERT_EQ(spaced[0].vertices.size(), packed[0].vertices.size());
    for (std::size_t i = 0; i < packed[0].vertices.size(); ++i) {
        // End points alone would not tell two arcs apart, so the handles, which carry the
        // curvature, are compared as well.
        EXPECT_NEAR(spaced[0].vertices[i].tan_out_x, packed[0].vertices[i].tan_out_x, 1e-12);
        EXPECT_NEAR(spaced[0].vertices[i].tan_out_y, packed[0].vertices[i].tan_out_y, 1e-12);
    }
    // Here both flags are 0 and touch each other, while the end point 1 1 is spaced normally.
    const std::vector<PathShape> tight = parseSvgPath("M0 0 a1 1 0 00 1 1");
    ASSERT_EQ(tight.size(), 1u);
    EXPECT_NEAR(tight[0].vertices.back().x, 1, 1e-9);
    EXPECT_NEAR(tight[0].vertices.back().y, 1, 1e-9);
}

// A malformed path with the error it must raise. The position is a zero-based index into data, and
// equals its length when the input ends too early: "M10" lacks its second number at 3.
struct BadCase {
    const char* data;
    std::size_t position;
    const char* message;
};

class SvgPathErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(SvgPathErrors, ReportPositionAndReason) {
    const BadCase& c = GetParam();
    try {
        parseSvgPath(c.data);
        // Reached only if nothing was thrown. An exception of another type is not caught here, and
        // GoogleTest reports it as a failure.
        FAIL() << "no error for \"" << c.data << '"';
    } catch (const SvgPathError& e) {
        EXPECT_EQ(e.position(), c.position) << c.data;
        EXPECT_EQ(e.message(), c.message) << c.data;
        // The text of what() must also name the position, for callers that print only that.
        EXPECT_NE(std::string(e.what()).find("position " + std::to_string(c.position)), std::string::npos)
            << e.what();
    }
}

// The position marks where the wanted item should begin, after any separators: in "M0 0 L1 1,"
// that is 10, past the comma. A number that is started but unusable is reported at its first
// character, so both "L-" and "L1e400" give 6. Z takes no arguments and does not repeat, so a
// number after it is reported as a missing command.
INSTANTIATE_TEST_SUITE_P(
    Malformed, SvgPathErrors,
    ::testing::Values(BadCase{"L10 10", 0, "path must start with a move-to"},
                      BadCase{"  z", 2, "path must start with a move-to"},
                      BadCase{"M10", 3, "expected a number"},
                      BadCase{"M10 10 X5", 7, "unknown command 'X'"},
                      BadCase{"M0 0 L1 1,", 10, "expected a number"},
                      BadCase{"M0 0 L1 1 2 2 3", 15, "expected a number"},
                      BadCase{"M0 0 L1 e", 8, "expected a number"},
                      BadCase{"M0 0 L-", 6, "expected a number"},
                      BadCase{"M0 0 C1 2 3 4 5", 15, "expected a number"},
                      BadCase{"M0 0 A1 1 0 2 0 5 5", 12, "expected a flag (0 or 1)"},
                      BadCase{"M0 0 A1 1 0 0", 13, "expected a flag (0 or 1)"},
                      BadCase{"M0 0 Z 5 5", 7, "expected a command"},
                      BadCase{"M0 0 L1 1 #", 10, "unknown command '#'"},
                      BadCase{"M,1 1", 1, "expected a number"},
                      BadCase{"M0 0 L1e400 0", 6, "number out of range"}));

// Coordinates far beyond any layer still give shapes, never undefined arithmetic.
TEST(SvgPathExtremes, HugeArcsBecomeTheirChord) {
    // Squaring 1e300 overflows a double, so the usual centre calculation would yield infinities or
    // NaN. The second arc mixes a tiny radius with an enormous distance back to (5, 5).
    const auto shapes = parseSvgPath("M 0 0 A 1e300 1e300 0 0 1 1e300 -1e300 A 1e-300 1 45 1 0 5 5");
    ASSERT_EQ(shapes.size(), 1u);
    const auto& v = shapes[0].vertices;
    // The start and the ends of both arcs make at least three vertices.
    ASSERT_GE(v.size(), 3u);
    bool reached = false;
    // Exact comparison is intended: an end point has to be stored as given, not recomputed from
    // the arc.
    for (const auto& p : v) reached = reached || (p.x == 1e300 && p.y == -1e300);
    EXPECT_TRUE(reached);
    EXPECT_EQ(v.back().x, 5);
    EXPECT_EQ(v.back().y, 5);
    // isfinite rejects NaN as well as infinity.
    for (const auto& p : v) EXPECT_TRUE(std::isfinite(p.tan_in_x) && std::isfinite(p.tan_out_y));
}

}  // namespace
}  // namespace emulator::testing
