// The one table `make bench` prints: every figure a ratio of two medians
// measured side by side in the same run.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>

namespace bench {

// Medians of the repetitions, by benchmark name ("convert/depth:8/allcores:0/frame:1"):
// seconds per iteration, and each counter by "name#counter".
using Medians = std::map<std::string, double>;

struct Ratio {
    std::string label;
    std::string numerator, denominator;  // benchmark names, or "name#counter"; no denominator: a count
    std::string target;                  // as printed, e.g. "<= 1.3"; empty: shown for comparison
    std::function<bool(double)> met;     // null when there is no target
    bool assumesEightCores = false;      // the target is set for 8 cores or more
};

// The ratios the issue of performance asks for, for a machine of `cores` cores.
std::vector<Ratio> ratios(int cores);

void printTable(std::ostream& out, const std::vector<Ratio>& rows, const Medians& medians, int cores);

}  // namespace bench
