// The in_data callback tables: parameter check-out and set-up, copy and fill.
#pragma once

#include "hostapi/suites.h"

namespace emulator {

PF_InteractCallbacks interactCallbacks();
PF_UtilCallbacks utilCallbacks();

}  // namespace emulator
