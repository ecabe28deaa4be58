// The handle suite: the effect's memory handles.
#pragma once

#include "hostapi/suites.h"

namespace emulator {

const PF_HandleSuite2* handleSuite();

}  // namespace emulator
