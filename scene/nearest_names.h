// Suggestions for a mistyped name: the valid names closest to it.
#pragma once

#include <string>
#include <vector>

namespace scene {

// Levenshtein distance, ignoring letter case.
int editDistance(const std::string& a, const std::string& b);

// Up to `limit` candidates ordered by distance to `given` (ties keep the
// candidates' order); names further than half their length are left out
// unless nothing closer exists.
std::vector<std::string> nearestNames(const std::string& given, const std::vector<std::string>& candidates,
                                      std::size_t limit = 3);

// "a", "a or b", "a, b or c", each quoted.
std::string quotedAlternatives(const std::vector<std::string>& names);

}  // namespace scene
