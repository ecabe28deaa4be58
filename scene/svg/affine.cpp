#include "scene/svg/affine.h"

#include <cmath>

namespace scene::svg {

namespace {

constexpr double pi = 3.14159265358979323846;

double radians(double degrees) { return degrees * pi / 180.0; }

// Quarter turns come out exact, so a rotate(90) icon keeps whole-pixel vertices.
void exactSinCos(double degrees, double& s, double& c) {
    const double turns = degrees / 90.0;
    if (turns == std::floor(turns)) {
        const long q = ((static_cast<long>(std::fmod(turns, 4.0)) % 4) + 4) % 4;
        const double sines[4] = {0, 1, 0, -1};
        s = sines[q], c = sines[(q + 1) % 4];
        return;
    }
    s = std::sin(radians(degrees)), c = std::cos(radians(degrees));
}

}  // namespace

Affine Affine::rotate(double degrees) {
    double s, c;
    exactSinCos(degrees, s, c);
    return {c, s, -s, c, 0, 0};
}

Affine Affine::skewX(double degrees) { return {1, 0, std::tan(radians(degrees)), 1, 0, 0}; }

Affine Affine::skewY(double degrees) { return {1, std::tan(radians(degrees)), 0, 1, 0, 0}; }

Affine Affine::operator*(const Affine& m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

void Affine::apply(double& x, double& y) const {
    const double nx = a * x + c * y + e;
    y = b * x + d * y + f;
    x = nx;
}

void Affine::apply(emulator::PathShape& shape) const {
    for (PF_PathVertex& v : shape.vertices) {
        apply(v.x, v.y);
        apply(v.tan_in_x, v.tan_in_y);
        apply(v.tan_out_x, v.tan_out_y);
    }
}

}  // namespace scene::svg
