// Words for a shell command line that the command prints or writes into a
// script: left as they are when plain, single-quoted otherwise.
#pragma once

#include <string>

namespace cli {

std::string shellWord(const std::string& word);

}  // namespace cli
