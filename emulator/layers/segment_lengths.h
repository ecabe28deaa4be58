// How long the host measures a path segment, and the measures it keeps for the
// paths of its layer: a path that does not change is measured once, however
// many frames read it.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "emulator/layers/path_shape.h"

namespace emulator {

// The polyline through frequency + 1 even parameter steps of the segment's cubic.
PF_FpLong measureSegment(const PathShape& shape, A_long segment, A_long frequency);

// Measures of paths that live as long as this record; a segment is measured on
// its first reading and every later reading gives the same number.
class SegmentLengths {
public:
    PF_FpLong of(const PathShape& shape, A_long segment, A_long frequency);

private:
    std::map<std::pair<const PathShape*, A_long>, std::vector<PF_FpLong>> measured_;
};

}  // namespace emulator
