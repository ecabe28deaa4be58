#include "bench/sequence_rows.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "bench/sequence_bench.h"

namespace bench {
namespace {

const char floorName[] = "floorFrame/kind:0/height:1080";

std::string sequenceName(int jobs, int threads) {
    return "sequence/jobs:" + std::to_string(jobs) + "/threads:" + std::to_string(threads) + "/real_time";
}

std::string limitText(const char* op, double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%s %.2f", op, v);
    return text;
}

// Every target here is set for 8 cores or more.
Ratio most(std::string label, std::string num, std::string den, double limit) {
    return Ratio{std::move(label), std::move(num), std::move(den), limitText("<=", limit),
                 [limit](double r) { return r <= limit; }, true};
}
Ratio least(std::string label, std::string num, std::string den, double limit) {
    return Ratio{std::move(label), std::move(num), std::move(den), limitText(">=", limit),
                 [limit](double r) { return r >= limit; }, true};
}
Ratio shown(std::string label, std::string num, std::string den) {
    return Ratio{std::move(label), std::move(num), std::move(den), "", nullptr};
}

}  // namespace

void addSequenceMedians(Medians& medians, int cores) {
    const auto floor = medians.find(floorName);
    if (floor != medians.end()) medians["sequenceIdeal"] = floor->second * sequenceFrames / std::max(1, cores);
    double best = std::numeric_limits<double>::infinity();
    for (const auto& [jobs, threads] : settingsGrid(cores)) {
        const auto it = medians.find(sequenceName(jobs, threads));
        if (it != medians.end()) best = std::min(best, it->second);
    }
    if (best < std::numeric_limits<double>::infinity()) medians["sequenceBest"] = best;
}

std::vector<Ratio> sequenceRatios(int cores) {
    const std::string seq = sequenceName(0, 0);
    // Whole frames on each worker: no split of the frames over the cores beats this.
    const int rounds = (sequenceFrames + cores - 1) / std::max(1, cores);
    const double ceiling = static_cast<double>(sequenceFrames) / rounds;
    const std::string command = "scalingCommand/real_time#", floor = "scalingFloor/real_time#";
    return {
        most("sequence, 120 x 1k 1080p / ideal (floor x 120 / cores)", seq, "sequenceIdeal", 1.5),
        shown("sequence / rsvg-convert x 120, cores at a time", seq, "peerSequence/real_time"),
        least("sequence, --jobs 1 / --jobs cores, --threads 1 (speed-up)", sequenceName(1, 1), sequenceName(cores, 1),
              0.8 * ceiling),
        most("sequence, default settings / best jobs x threads", seq, "sequenceBest", 1.05),
        // Frames' CPU apart from starting, which each worker pays once.
        shown("CPU a frame, cores workers / one alone (command)", command + "together", command + "alone"),
        shown("CPU a frame, cores processes / one alone (floor)", floor + "together", floor + "alone"),
        most("CPU a frame's rise with cores busy, command / floor", command + "rise", floor + "rise", 1.05),
        shown("CPU to start a worker, cores together / one alone", command + "startTogether", command + "startAlone"),
    };
}

}  // namespace bench
