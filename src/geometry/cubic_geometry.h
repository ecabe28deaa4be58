// Cubic Bézier segments: power-basis coefficients, cutting at parameter values,
// and the clamp of a parameter into [0, 1]. No host, no cairo.
#pragma once

#include <vector>

// One cubic segment: start point, first and second control points, end point.
struct curveCoords {
    double x0, y0;
    double x1, y1;
    double x2, y2;
    double x3, y3;
};

// Writes P(t) = a t^3 + b t^2 + c t + d of the segment into coefficients[8],
// ordered ax, ay, bx, by, cx, cy, dx, dy (d is the start point).
void calcCubicParameters(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                         double y3, double* coefficients);

// The sub-curves over [0, t1], [t1, t2] and [t2, 1] of the cubic with these
// coefficients, always three, in that order. The cut values are neither sorted
// nor clamped: t1 > t2 runs backwards, values outside [0, 1] extrapolate.
std::vector<curveCoords> splitCubicAtT(const double* coefficients, double t1, double t2);

// x limited to [0, 1]; NaN comes back unchanged.
double clampFloat(double x);
