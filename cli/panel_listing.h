#pragma once

#include <ostream>

#include "emulator/host.h"

namespace cli {

// Every parameter definition as the effect added it: index, disk ID, group
// nesting, name, type, default, ranges, flags and choices.
void printParameterDetails(emulator::Host& host, std::ostream& out);

}  // namespace cli
