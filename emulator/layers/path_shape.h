// One path as the host keeps it: vertices with absolute tangent end points.
#pragma once

#include <vector>

#include "hostapi/pf_records.h"

namespace emulator {

// A closed shape of N segments holds N vertices (segment j runs from vertex j to
// vertex (j + 1) mod N); an open one of N segments holds N + 1. Coordinates are
// layer pixels, y pointing down; a tangent end point equal to its vertex means
// no handle on that side.
struct PathShape {
    std::vector<PF_PathVertex> vertices;
    bool closed = false;

    int segmentCount() const {
        const int n = static_cast<int>(vertices.size());
        if (n == 0) return 0;
        return closed ? n : n - 1;
    }

    // Vertex j, where j may be the segment count: a closed shape's last segment ends at vertex 0.
    const PF_PathVertex& vertexAt(int j) const { return vertices[closed ? j % static_cast<int>(vertices.size()) : j]; }

    // What the host reports as open: an open shape whose first and last
    // vertices differ (one whose ends meet counts as closed).
    bool reportedOpen() const {
        if (closed || vertices.size() < 2) return false;
        const PF_PathVertex& a = vertices.front();
        const PF_PathVertex& b = vertices.back();
        return a.x != b.x || a.y != b.y;
    }
};

}  // namespace emulator
