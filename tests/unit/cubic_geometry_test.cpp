// Cubic coefficients, cuts and the clamp.
#include "geometry/cubic_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace effect::testing {
namespace {

struct Point {
    double x, y;
};

// The Bernstein form of the segment, independent of the power basis under test.
Point bezierAt(const Point p[4], double t) {
    // The weights are plain polynomials in t, so the formula also holds outside 0 to 1, which the
    // extrapolation test relies on.
    const double u = 1.0 - t;
    return {u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
            u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y};
}

// Compares control points, not points on the curve, so a part with the right outline but reversed
// direction or different parametrisation fails.
void expectCurve(const curveCoords& c, Point p0, Point p1, Point p2, Point p3, double tol = 1e-9) {
    EXPECT_NEAR(c.x0, p0.x, tol);
    EXPECT_NEAR(c.y0, p0.y, tol);
    EXPECT_NEAR(c.x1, p1.x, tol);
    EXPECT_NEAR(c.y1, p1.y, tol);
    EXPECT_NEAR(c.x2, p2.x, tol);
    EXPECT_NEAR(c.y2, p2.y, tol);
    EXPECT_NEAR(c.x3, p3.x, tol);
    EXPECT_NEAR(c.y3, p3.y, tol);
}

class SplitExamples : public ::testing::Test {
protected:
    // For these points the cubic is x = 300t² - 200t³ and y = 300t - 300t², an arch that peaks at
    // (50, 75) for t = 0.5.
    void SetUp() override {
        calcCubicParameters(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, coefficients);
    }
    const Point p[4] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    // Four x, y pairs, highest power first: a, b, c, then the constant d.
    double coefficients[8];
};

TEST(CalcCubicParameters, CoefficientOrder) {
    double k[8];
    // No two of the eight inputs that share an axis are equal, so a mixed-up point changes the
    // result. In x, c = 3 (4 - 1) = 9, b = 3 (10 - 4) - 9 = 9 and a = 7 - 1 - 9 - 9 = -12.
    calcCubicParameters(1, 2, 4, 8, 10, 5, 7, 3, k);
    // c = 3 (P1 - P0), b = 3 (P2 - P1) - c, a = P3 - P0 - c - b, d = P0.
    EXPECT_DOUBLE_EQ(k[4], 9);
    EXPECT_DOUBLE_EQ(k[5], 18);
    EXPECT_DOUBLE_EQ(k[2], 18 - 9);
    EXPECT_DOUBLE_EQ(k[3], -9 - 18);
    EXPECT_DOUBLE_EQ(k[0], 7 - 1 - 9 - 9);
    EXPECT_DOUBLE_EQ(k[1], 3 - 2 - 18 + 27);
    EXPECT_DOUBLE_EQ(k[6], 1);
    EXPECT_DOUBLE_EQ(k[7], 2);
}

// A cut at 0 still yields three parts; the first shrinks to the start point. Halving by midpoints
// gives the middle part: (0, 50), (50, 100), (100, 50), then (25, 75), (75, 75), then (50, 75).
TEST_F(SplitExamples, ZeroToHalf) {
    const std::vector<curveCoords> parts = splitCubicAtT(coefficients, 0.0, 0.5);
    ASSERT_EQ(parts.size(), 3u);
    expectCurve(parts[0], {0, 0}, {0, 0}, {0, 0}, {0, 0});
    expectCurve(parts[1], {0, 0}, {0, 50}, {25, 75}, {50, 75});
    expectCurve(parts[2], {50, 75}, {75, 75}, {100, 50}, {100, 0});
}

// With both cuts at the end, the first part is the whole segment and the other two collapse to its
// last point. Callers can index all three parts without checking for empty ones.
TEST_F(SplitExamples, BothAtOne) {
    const std::vector<curveCoords> parts = splitCubicAtT(coefficients, 1.0, 1.0);
    ASSERT_EQ(parts.size(), 3u);
    expectCurve(parts[0], p[0], p[1], p[2], p[3]);
    expectCurve(parts[1], p[3], p[3], p[3], p[3]);
    expectCurve(parts[2], p[3], p[3], p[3], p[3]);
}

TEST_F(SplitExamples, ZeroToOneGivesTheSegmentBack) {
    const std::vector<curveCoords> parts = splitCubicAtT(coefficients, 0.0, 1.0);
    ASSERT_EQ(parts.size(), 3u);
    expectCurve(parts[1], p[0], p[1], p[2], p[3]);
}

// The cuts are used in the order given and are not sorted, so the middle part runs from 0.75 down
// to 0.25.
TEST_F(SplitExamples, DescendingCutsRunBackwards) {
    const std::vector<curveCoords> parts = splitCubicAtT(coefficients, 0.75, 0.25);
    ASSERT_EQ(parts.size(), 3u);
    const Point at75 = bezierAt(p, 0.75), at25 = bezierAt(p, 0.25);
    EXPECT_NEAR(parts[0].x3, at75.x, 1e-9);
    EXPECT_NEAR(parts[1].x0, at75.x, 1e-9);
    EXPECT_NEAR(parts[1].y0, at75.y, 1e-9);
    EXPECT_NEAR(parts[1].x3, at25.x, 1e-9);
    EXPECT_NEAR(parts[1].y3, at25.y, 1e-9);
    // The third runs from 0.25 forward to the end again.
    EXPECT_NEAR(parts[2].x0, at25.x, 1e-9);
    EXPECT_NEAR(parts[2].x3, 100, 1e-9);
    // The middle one traces the curve backwards: its own midpoint is the curve at 0.5.
    const Point mid[4] = {{parts[1].x0, parts[1].y0}, {parts[1].x1, parts[1].y1}, {parts[1].x2, parts[1].y2},
                          {parts[1].x3, parts[1].y3}};
    EXPECT_NEAR(bezierAt(mid, 0.5).x, bezierAt(p, 0.5).x, 1e-9);
    // The midpoint is the same in both directions, so this sample is what proves the reversal:
    // 0.75 - 0.25 * 0.5 = 0.625, where a forward part would give 0.375.
    EXPECT_NEAR(bezierAt(mid, 0.25).x, bezierAt(p, 0.625).x, 1e-9);
}

// Cut values are not clamped to 0 to 1. The middle part overshoots to t = 1.5, at (0, -225), and
// the third runs back from there to the end point at t = 1.
TEST_F(SplitExamples, CutPastTheEndExtrapolates) {
    const std::vector<curveCoords> parts = splitCubicAtT(coefficients, 0.5, 1.5);
    ASSERT_EQ(parts.size(), 3u);
    const Point at15 = bezierAt(p, 1.5);
    EXPECT_NEAR(parts[1].x3, at15.x, 1e-9);
    EXPECT_NEAR(parts[1].y3, at15.y, 1e-9);
    EXPECT_NEAR(parts[2].x0, at15.x, 1e-9);
    EXPECT_NEAR(parts[2].y0, at15.y, 1e-9);
    EXPECT_NEAR(parts[2].x3, 100, 1e-9);
    EXPECT_NEAR(parts[2].y3, 0, 1e-9);
    // Past the end the curve leaves the hull: y(1.5) = 300 (1 - t) t = -225.
    EXPECT_NEAR(parts[1].y3, -225, 1e-9);
}

// Every sub-curve traces the points of the cubic between its cut values.
TEST(SplitCubicAtT, SubCurvesTraceTheCurve) {
    // The points have no symmetry, so swapped axes or a reversed part cannot match by accident.
    const Point p[4] = {{3, -7}, {41, 90}, {-20, 55}, {64, 12}};
    double k[8];
    calcCubicParameters(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, k);
    const double t1 = 0.3, t2 = 0.8;
    const std::vector<curveCoords> parts = splitCubicAtT(k, t1, t2);
    // Part i covers cuts[i] to cuts[i + 1], and its own parameter u maps linearly onto that span.
    // For the middle part, u = 0.5 lands on 0.3 + 0.5 * 0.5 = 0.55.
    const double cuts[4] = {0, t1, t2, 1};
    for (int i = 0; i < 3; ++i) {
        const Point q[4] = {{parts[i].x0, parts[i].y0}, {parts[i].x1, parts[i].y1}, {parts[i].x2, parts[i].y2},
                            {parts[i].x3, parts[i].y3}};
        // The step 0.125 is exact in binary, so the loop reaches u = 1.0 and checks the end point
        // too.
        for (double u = 0; u <= 1.0; u += 0.125) {
            const Point a = bezierAt(q, u);
            const Point b = bezierAt(p, cuts[i] + u * (cuts[i + 1] - cuts[i]));
            EXPECT_NEAR(a.x, b.x, 1e-9);
            EXPECT_NEAR(a.y, b.y, 1e-9);
        }
    }
}

// One set of coefficients can be split repeatedly, because the call must not use the array as
// scratch space.
TEST(SplitCubicAtT, LeavesTheCoefficientsAlone) {
    double k[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    splitCubicAtT(k, 0.2, 0.6);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(k[i], i + 1);
}

TEST(ClampFloat, Values) {
    EXPECT_EQ(clampFloat(-0.2), 0.0);
    EXPECT_EQ(clampFloat(7), 1.0);
    EXPECT_EQ(clampFloat(0.25), 0.25);
    EXPECT_EQ(clampFloat(0.0), 0.0);
    EXPECT_EQ(clampFloat(1.0), 1.0);
    EXPECT_EQ(clampFloat(std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ(clampFloat(-std::numeric_limits<double>::infinity()), 0.0);
    // NaN must come out as NaN, not as one of the bounds. It compares unequal even to itself,
    // hence isnan in place of an equality check.
    EXPECT_TRUE(std::isnan(clampFloat(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace effect::testing
