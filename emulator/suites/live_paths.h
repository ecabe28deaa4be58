// Paths the effect may read right now: checked-out masks and the outlines of
// live text outline sets.
#pragma once

#include "emulator/layers/path_shape.h"

namespace emulator {

void pathBecomesLive(const PathShape* path);
void pathEndsLife(const PathShape* path);
const PathShape* livePath(PF_PathOutlinePtr path);

}  // namespace emulator
