// What the module told the host when it was scanned.
#pragma once

#include <string>

#include "hostapi/ae_types.h"

namespace emulator {

struct PluginRecord {
    std::string displayName;
    std::string matchName;
    std::string category;
    std::string entryPoint;
    A_long kind = 0;
    A_long apiVersionMajor = 0;
    A_long apiVersionMinor = 0;
    A_long reservedInfo = 0;
    int callbackCalls = 0;  // the module must describe itself exactly once
};

}  // namespace emulator
