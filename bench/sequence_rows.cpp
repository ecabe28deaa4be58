#include "bench/sequence_rows.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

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

// The targets are set for 8 cores or more; on fewer the row says so.
std::string marked(std::string label, int cores) {
    return cores >= 8 ? label : label + " [target assumes 8 cores]";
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
    std::vector<Ratio> rows;
    rows.push_back(Ratio{marked("sequence, 120 x 1k 1080p / ideal (floor x 120 / cores)", cores), seq,
                         "sequenceIdeal", limitText("<=", 1.5), [](double r) { return r <= 1.5; }});
    rows.push_back(Ratio{"sequence / rsvg-convert x 120, cores at a time", seq, "peerSequence/real_time", "", nullptr});
    // Whole frames on each worker: no split of `frames` over `cores` beats this.
    const int frames = sequenceFrames, rounds = (frames + cores - 1) / std::max(1, cores);
    const double speedUp = 0.8 * frames / rounds;
    rows.push_back(Ratio{marked("sequence, --jobs 1 / --jobs cores, --threads 1 (speed-up)", cores),
                         sequenceName(1, 1), sequenceName(cores, 1), limitText(">=", speedUp),
                         [speedUp](double r) { return r >= speedUp; }});
    rows.push_back(Ratio{marked("sequence, default settings / best jobs x threads", cores), seq, "sequenceBest",
                         limitText("<=", 1.05), [](double r) { return r <= 1.05; }});
    // Frames' CPU apart from starting, which each worker pays once.
    rows.push_back(Ratio{"CPU a frame, cores workers / one alone (command)", "scalingCommand/real_time#together",
                         "scalingCommand/real_time#alone", "", nullptr});
    rows.push_back(Ratio{"CPU a frame, cores processes / one alone (floor)", "scalingFloor/real_time#together",
                         "scalingFloor/real_time#alone", "", nullptr});
    rows.push_back(Ratio{marked("CPU a frame's rise with cores busy, command / floor", cores),
                         "scalingCommand/real_time#rise", "scalingFloor/real_time#rise", limitText("<=", 1.05),
                         [](double r) { return r <= 1.05; }});
    rows.push_back(Ratio{"CPU to start a worker, cores together / one alone", "scalingCommand/real_time#startTogether",
                         "scalingCommand/real_time#startAlone", "", nullptr});
    return rows;
}

}  // namespace bench
