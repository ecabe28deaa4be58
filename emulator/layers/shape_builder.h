// Collects move/line/curve commands into PathShapes as the host stores them:
// one vertex per segment end, tangent end points absolute.
#pragma once

#include <vector>

#include "emulator/layers/path_shape.h"

namespace emulator {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

class ShapeBuilder {
public:
    // Starts a new shape at p; a shape still open is kept as it is.
    void moveTo(Point p);
    void lineTo(Point p);
    void cubicTo(Point c1, Point c2, Point p);
    // Raised to the cubic that traces exactly the same curve.
    void quadTo(Point q, Point p);
    // Closes the current shape. A last vertex lying on the first is a
    // duplicate: it is dropped and its incoming handle moves to the first.
    void close();

    bool hasShape() const { return open_; }
    Point currentPoint() const;
    std::vector<PathShape> finish();

private:
    void flush();

    std::vector<PathShape> shapes_;
    PathShape current_;
    int segments_ = 0;
    bool open_ = false;
};

}  // namespace emulator
