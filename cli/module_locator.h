// Where the command finds the effect module: given on the command line, or
// built beside the command itself.
#pragma once

#include <string>

namespace cli {

std::string locateModule(const std::string& given);

}  // namespace cli
