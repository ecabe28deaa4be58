#include "scene/text_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scene {

namespace {

// The extremes of one cubic coordinate p0 p1 p2 p3 between its ends: where its
// derivative, a quadratic, is zero inside (0, 1).
void addCubicExtremes(double p0, double p1, double p2, double p3, double& lo, double& hi) {
    lo = std::min({lo, p0, p3}), hi = std::max({hi, p0, p3});
    const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    const auto at = [&](double t) {
        const double u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    };
    const auto consider = [&](double t) {
        if (t > 0 && t < 1) lo = std::min(lo, at(t)), hi = std::max(hi, at(t));
    };
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12) consider(-c / b);
        return;
    }
    const double d = b * b - 4 * a * c;
    if (d < 0) return;
    consider((-b + std::sqrt(d)) / (2 * a));
    consider((-b - std::sqrt(d)) / (2 * a));
}

}  // namespace

OutlineBox outlineBox(const std::vector<emulator::PathShape>& shapes) {
    const double inf = std::numeric_limits<double>::infinity();
    OutlineBox box{inf, inf, -inf, -inf};
    for (const emulator::PathShape& shape : shapes) {
        const auto& v = shape.vertices;
        if (v.size() == 1) box.x0 = std::min(box.x0, v[0].x), box.x1 = std::max(box.x1, v[0].x);
        if (v.size() == 1) box.y0 = std::min(box.y0, v[0].y), box.y1 = std::max(box.y1, v[0].y);
        const int segments = shape.segmentCount();
        for (int j = 0; j < segments; ++j) {
            const PF_PathVertex& a = v[j];
            const PF_PathVertex& b = v[(j + 1) % v.size()];
            addCubicExtremes(a.x, a.tan_out_x, b.tan_in_x, b.x, box.x0, box.x1);
            addCubicExtremes(a.y, a.tan_out_y, b.tan_in_y, b.y, box.y0, box.y1);
        }
    }
    return box;
}

void centreText(emulator::TextSpec& text, int width, int height) {
    emulator::TextSpec atOrigin = text;
    atOrigin.x = 0, atOrigin.y = 0;
    const OutlineBox box = outlineBox(emulator::textOutlines(atOrigin));
    // Text that draws nothing (spaces) stands on the centre.
    if (box.empty()) {
        text.x = width / 2.0, text.y = height / 2.0;
        return;
    }
    text.x = width / 2.0 - (box.x0 + box.x1) / 2;
    text.y = height / 2.0 - (box.y0 + box.y1) / 2;
}

}  // namespace scene
