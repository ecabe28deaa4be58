// Every suite the host offers, by name and version.
#pragma once

#include "hostapi/suites.h"

namespace emulator {

// The table registered under `name` and `version`, or null when the host has no such suite.
const void* findSuite(const char* name, int32_t version);

}  // namespace emulator
