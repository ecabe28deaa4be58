// The iterate suite: the host's threads for the effect's iterations.
#pragma once

#include "hostapi/suites.h"

namespace emulator {

const AEGP_IterateSuite1* iterateSuite();

}  // namespace emulator
