#pragma once

#include <ostream>

#include "emulator/host.h"

namespace cli {

// The plug-in record, version, flags and about text, as the host sees them.
int printInfo(emulator::Host& host, std::ostream& out);

}  // namespace cli
