#include <gtest/gtest.h>

#include <memory>

#include "emulator/layers/layer_geometry.h"
#include "emulator/layers/segment_lengths.h"

namespace emulator::testing {
namespace {

PathShape curvyShape(bool closed) {
    PathShape shape;
    shape.closed = closed;
    shape.vertices = {{0, 0, -3, 1, 4, -2}, {10, 5, 8, 9, 12, 1}, {3, 12, 6, 14, 0, 10}, {-4, 6, -5, 9, -2, 2}};
    return shape;
}

// A kept measure is the measure itself, on first and later readings, for open and
// closed masks at every scale, including a closed mask's wrapping last segment.
TEST(SegmentLengths, KeptMeasuresOfLayerMasksAreTheFreshMeasures) {
    auto layer = std::make_shared<Layer>();
    layer->kind = LayerKind::Shape;
    layer->width = 20;
    layer->height = 20;
    layer->masks = {curvyShape(false), curvyShape(true)};
    LayerGeometry geometry(layer);
    for (const PF_RationalScale scale : {PF_RationalScale{1, 1}, PF_RationalScale{1, 2}})
        for (PF_PathID id : {1u, 2u}) {
            const PathShape* mask = geometry.mask(id, scale, scale);
            ASSERT_NE(mask, nullptr);
            for (A_long frequency : {1, 100})
                for (int reading = 0; reading < 2; ++reading)
                    for (A_long j = 0; j < mask->segmentCount(); ++j)
                        EXPECT_EQ(geometry.segmentLength(*mask, j, frequency), measureSegment(*mask, j, frequency))
                            << "mask " << id << " scale 1/" << scale.den << " frequency " << frequency
                            << " segment " << j << " reading " << reading;
        }
}

// A path the geometry did not make may change between readings: it is measured each time.
TEST(SegmentLengths, OtherPathsAreMeasuredAfresh) {
    auto layer = std::make_shared<Layer>();
    layer->kind = LayerKind::Shape;
    LayerGeometry geometry(layer);
    PathShape shape = curvyShape(false);
    const PF_FpLong before = geometry.segmentLength(shape, 0, 100);
    shape.vertices[1].x += 50;
    const PF_FpLong after = geometry.segmentLength(shape, 0, 100);
    EXPECT_NE(before, after);
    EXPECT_EQ(after, measureSegment(shape, 0, 100));
}

// The measure is the polyline through the sampled points: a straight segment is its chord.
TEST(SegmentLengths, StraightSegmentMeasuresItsChord) {
    PathShape line;
    line.vertices = {{0, 0, 0, 0, 0, 0}, {3, 4, 3, 4, 3, 4}};  // no handles: the chord itself
    EXPECT_NEAR(measureSegment(line, 0, 100), 5.0, 1e-9);
    SegmentLengths kept;
    EXPECT_EQ(kept.of(line, 0, 100), measureSegment(line, 0, 100));
}

}  // namespace
}  // namespace emulator::testing
