#pragma once

#include <ostream>

#include "emulator/host.h"

namespace cli {

// The effect panel as a user sees it after the effect's interface update: the
// group tree, each parameter's shown name and value, greyed-out ones marked and
// hidden ones left out. With `all`, hidden ones are listed too, marked, with
// each parameter's definition (index, disk ID, type, default, ranges, flags, choices).
// With `allMasks`, the instance is a "Mask": "all" entry's first copy and its
// Mask shows as every mask, as the studio shows it.
void printPanel(emulator::Host& host, std::ostream& out, bool all, bool allMasks = false);

}  // namespace cli
