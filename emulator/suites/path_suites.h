// Text outlines, mask check-outs and the path data read from both.
#pragma once

#include "hostapi/suites.h"

namespace emulator {

const AEGP_TextLayerSuite1* textLayerSuite();
const PF_PathQuerySuite1* pathQuerySuite();
const PF_PathDataSuite1* pathDataSuite();

}  // namespace emulator
