// How every subcommand ends on an error: one message on standard error and the
// exit status that says whose fault it was (2: the input, 1: the effect or host).
#pragma once

#include <functional>

namespace cli {

int reportingErrors(const std::function<int()>& command);

}  // namespace cli
