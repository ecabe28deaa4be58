/*
 * Declares the maker of the basic suite's table, returned by value.
 */
#pragma once

#include "hostapi/sp_basic.h"

namespace emulator {

SPBasicSuite makeBasicSuite();

}  // namespace emulator
