/*
 * Vertices gather in current_, and each completed shape moves on to shapes_. A move-to opens a
 * shape, every segment extends it from its last vertex, and close, the next move-to or finish
 * flushes it into the list. A segment needs an open shape: cubicTo, which lines and quadratics
 * also end in, throws without one.
 */
#include "emulator/layers/shape_builder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace emulator {
namespace {

PF_PathVertex cornerAt(Point p) { return PF_PathVertex{p.x, p.y, p.x, p.y, p.x, p.y}; }

// Relative paths add up rounding error, so "the same point" allows a few ulps.
bool samePoint(const PF_PathVertex& a, const PF_PathVertex& b) {
    // The slack is 1e-9 near the origin and grows with the coordinates: around 5000, values up to
    // 5e-6 apart still match.
    const auto near = [](double u, double v) {
        return std::fabs(u - v) <= 1e-9 * std::max({1.0, std::fabs(u), std::fabs(v)});
    };
    return near(a.x, b.x) && near(a.y, b.y);
}

}  // namespace

void ShapeBuilder::moveTo(Point p) {
    flush();
    current_.vertices.push_back(cornerAt(p));
    open_ = true;
}

void ShapeBuilder::lineTo(Point p) {
    const Point from = currentPoint();
    cubicTo(from, p, p);
}

void ShapeBuilder::cubicTo(Point c1, Point c2, Point p) {
    if (!open_) throw std::logic_error("ShapeBuilder: segment without a start point");
    // This reference dies when push_back reallocates, so the outgoing handle is written before the
    // new vertex is added.
    PF_PathVertex& last = current_.vertices.back();
    last.tan_out_x = c1.x;
    last.tan_out_y = c1.y;
    current_.vertices.push_back(PF_PathVertex{p.x, p.y, c2.x, c2.y, p.x, p.y});
    ++segments_;
}

void ShapeBuilder::quadTo(Point q, Point p) {
    const Point p0 = currentPoint();
    // Each handle lies two thirds of the way from its end to q: ends 0 and 9 with q at 3 give 2
    // and 5.
    const Point c1{p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)};
    const Point c2{p.x + 2.0 / 3.0 * (q.x - p.x), p.y + 2.0 / 3.0 * (q.y - p.y)};
    cubicTo(c1, c2, p);
}

void ShapeBuilder::close() {
    if (!open_) return;
    auto& v = current_.vertices;
    if (v.size() >= 2 && samePoint(v.front(), v.back())) {
        v.front().tan_in_x = v.back().tan_in_x;
        v.front().tan_in_y = v.back().tan_in_y;
        v.pop_back();
    }
    // A lone start point has nothing to close; it stays a one-vertex open shape.
    current_.closed = segments_ > 0;
    flush();
}

Point ShapeBuilder::currentPoint() const {
    if (!open_) return Point{};
    const PF_PathVertex& last = current_.vertices.back();
    return Point{last.x, last.y};
}

std::vector<PathShape> ShapeBuilder::finish() {
    flush();
    return std::move(shapes_);
}

void ShapeBuilder::flush() {
    if (open_) shapes_.push_back(std::move(current_));
    // A moved-from shape has no dependable content, so it is replaced before reuse.
    current_ = PathShape{};
    segments_ = 0;
    open_ = false;
}

}  // namespace emulator
