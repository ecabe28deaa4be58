// A 2D affine map as SVG writes it: (a c e / b d f), x' = a x + c y + e.
// Bézier curves map exactly under it when every control point is mapped.
#pragma once

#include "emulator/layers/path_shape.h"

namespace scene::svg {

struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
    static Affine rotate(double degrees);
    static Affine skewX(double degrees);
    static Affine skewY(double degrees);

    // The map that applies `inner` first, then this one.
    Affine operator*(const Affine& inner) const;

    void apply(double& x, double& y) const;
    // Every vertex and tangent end point of the shape.
    void apply(emulator::PathShape& shape) const;
};

}  // namespace scene::svg
