// Shapes written out by hand, vertex by vertex, and the check of parsed
// shapes against them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/layers/path_shape.h"

namespace emulator::testing {

// Handles are absolute positions, not offsets from the vertex: corner(3, 4) expects both tangents
// at (3, 4), not at (0, 0).
struct V {
    double x, y, inX, inY, outX, outY;
};
// A vertex without handles.
inline V corner(double x, double y) { return {x, y, x, y, x, y}; }

struct ExpectedShape {
    bool closed;
    std::vector<V> vertices;
};

inline void expectShapes(const std::vector<PathShape>& got, const std::vector<ExpectedShape>& want) {
    // The size checks are ASSERTs because the loops index `got` by the sizes of `want`. A mismatch
    // returns from this function only, so the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t s = 0; s < want.size(); ++s) {
        SCOPED_TRACE("shape " + std::to_string(s));
        EXPECT_EQ(got[s].closed, want[s].closed);
        ASSERT_EQ(got[s].vertices.size(), want[s].vertices.size());
        for (std::size_t i = 0; i < want[s].vertices.size(); ++i) {
            SCOPED_TRACE("vertex " + std::to_string(i));
            const PF_PathVertex& g = got[s].vertices[i];
            const V& w = want[s].vertices[i];
            // Coordinates may differ by rounding up to 1e-9, while the closed flag and the counts
            // must match exactly.
            EXPECT_NEAR(g.x, w.x, 1e-9);
            EXPECT_NEAR(g.y, w.y, 1e-9);
            EXPECT_NEAR(g.tan_in_x, w.inX, 1e-9);
            EXPECT_NEAR(g.tan_in_y, w.inY, 1e-9);
            EXPECT_NEAR(g.tan_out_x, w.outX, 1e-9);
            EXPECT_NEAR(g.tan_out_y, w.outY, 1e-9);
        }
    }
}

}  // namespace emulator::testing
