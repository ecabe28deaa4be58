// Worlds: the effect's temporary worlds, pixel formats, and compositing.
#pragma once

#include "hostapi/suites.h"

namespace emulator {

const PF_WorldSuite2* worldSuite();
const PF_WorldTransformSuite1* worldTransformSuite();

}  // namespace emulator
