/*
 * Converts a cubic segment to power-basis coefficients, cuts it into three pieces at two parameter
 * values, and limits a parameter to [0, 1]. The eight values calcCubicParameters writes are what
 * splitCubicAtT reads, with x in the even entries and y in the odd ones. Each axis is cut on its
 * own, and no state is kept between calls.
 */
#include "geometry/cubic_geometry.h"

void calcCubicParameters(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                         double y3, double* coefficients) {
    const double cx = 3.0 * (x1 - x0);
    const double cy = 3.0 * (y1 - y0);
    const double bx = 3.0 * (x2 - x1) - cx;
    const double by = 3.0 * (y2 - y1) - cy;
    coefficients[0] = x3 - x0 - cx - bx;
    coefficients[1] = y3 - y0 - cy - by;
    coefficients[2] = bx;
    coefficients[3] = by;
    coefficients[4] = cx;
    coefficients[5] = cy;
    coefficients[6] = x0;
    coefficients[7] = y0;
}

namespace {

struct SubCurveAxis {
    double q0, q1, q2, q3;
};

// The control values of one axis of the cubic a t^3 + b t^2 + c t + d over [s, e].
SubCurveAxis cutAxis(double a, double b, double c, double d, double s, double e) {
    // d1 is h times the slope at s, and d2 is h squared times half the second derivative. For 3t^2
    // over [0.5, 1], q0 is 0.75, d1 1.5 and d2 0.75, giving control values 0.75, 1.25, 2 and 3.
    // With s equal to e, all four fall on one point.
    const double h = e - s;
    const double q0 = a * s * s * s + b * s * s + c * s + d;
    const double d1 = h * (3.0 * a * s * s + 2.0 * b * s + c);
    const double d2 = h * h * (3.0 * a * s + b);
    const double q1 = q0 + d1 / 3.0;
    const double q2 = q1 + (d1 + d2) / 3.0;
    const double q3 = q0 + d1 + d2 + a * h * h * h;
    return {q0, q1, q2, q3};
}

}  // namespace

std::vector<curveCoords> splitCubicAtT(const double* coefficients, double t1, double t2) {
    const double cuts[4] = {0.0, t1, t2, 1.0};
    std::vector<curveCoords> curves;
    curves.reserve(3);
    for (int k = 0; k < 3; ++k) {
        const double s = cuts[k];
        const double e = cuts[k + 1];
        const SubCurveAxis x = cutAxis(coefficients[0], coefficients[2], coefficients[4], coefficients[6], s, e);
        const SubCurveAxis y = cutAxis(coefficients[1], coefficients[3], coefficients[5], coefficients[7], s, e);
        curves.push_back({x.q0, y.q0, x.q1, y.q1, x.q2, y.q2, x.q3, y.q3});
    }
    return curves;
}

double clampFloat(double x) {
    // Comparisons with NaN are false, so NaN falls through unchanged.
    if (x < 0.0) return 0.0;
    if (x > 1.0) return 1.0;
    return x;
}
