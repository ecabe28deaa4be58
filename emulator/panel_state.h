// What a user sees of one parameter in the effect panel.
#pragma once

#include <string>

namespace emulator {

struct PanelState {
    bool hidden = false;
    bool disabled = false;  // greyed out
    std::string name;       // the name shown, which the effect may change
};

}  // namespace emulator
