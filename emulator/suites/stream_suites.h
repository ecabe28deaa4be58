// The effect's parameter streams, their flags and keyframes, and panel updates.
#pragma once

#include "hostapi/suites.h"

namespace emulator {

const AEGP_StreamSuite7* streamSuite();
const AEGP_DynamicStreamSuite2* dynamicStreamSuite();
const AEGP_KeyframeSuite4* keyframeSuite();
const PF_ParamUtilsSuite3* paramUtilsSuite();

}  // namespace emulator
