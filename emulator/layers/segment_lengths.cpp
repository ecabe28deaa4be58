#include "emulator/layers/segment_lengths.h"

#include <cmath>

namespace emulator {

namespace {

PF_FpLong cubicPoint(double p0, double p1, double p2, double p3, double t) {
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

}  // namespace

PF_FpLong measureSegment(const PathShape& shape, A_long segment, A_long frequency) {
    const PF_PathVertex a = shape.vertexAt(segment);
    const PF_PathVertex b = shape.vertexAt(segment + 1);
    double length = 0, px = a.x, py = a.y;
    for (A_long k = 1; k <= frequency; ++k) {
        const double t = static_cast<double>(k) / frequency;
        const double x = cubicPoint(a.x, a.tan_out_x, b.tan_in_x, b.x, t);
        const double y = cubicPoint(a.y, a.tan_out_y, b.tan_in_y, b.y, t);
        length += std::hypot(x - px, y - py);
        px = x, py = y;
    }
    return length;
}

PF_FpLong SegmentLengths::of(const PathShape& shape, A_long segment, A_long frequency) {
    std::vector<PF_FpLong>& lengths = measured_[{&shape, frequency}];
    // NaN marks a segment not measured yet; a measure is never NaN for finite vertices,
    // and one that is gets measured again, with the same result.
    if (lengths.size() != static_cast<std::size_t>(shape.segmentCount()))
        lengths.assign(static_cast<std::size_t>(shape.segmentCount()), std::nan(""));
    PF_FpLong& length = lengths[static_cast<std::size_t>(segment)];
    if (std::isnan(length)) length = measureSegment(shape, segment, frequency);
    return length;
}

}  // namespace emulator
