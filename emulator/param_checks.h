// The rules a parameter definition keeps when the effect adds it, and the group
// nesting of one parameter set-up.
#pragma once

#include <string>

#include "hostapi/pf_records.h"

namespace emulator {

// A definition's name, never read past its 32 characters.
std::string paramName(const PF_ParamDef& def);

class ParamSetupCheck {
public:
    void start() { openGroups_ = 0; }
    // What is wrong with `def` ("of popup "Mode" without a choice string"), or
    // empty; a good definition counts into the group nesting.
    std::string fault(const PF_ParamDef& def);
    // What is wrong once the set-up ends, or empty.
    std::string unclosedGroups() const;

private:
    int openGroups_ = 0;
};

}  // namespace emulator
