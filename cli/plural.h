// "1 task", "3 tasks": a count and its word, for the farm's messages.
#pragma once

#include <string>

namespace cli {

inline std::string plural(long n, const std::string& word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

}  // namespace cli
