// The table's rows for the sequence: against its ideal and the peer, the
// speed-up of --jobs, the default settings against the best explicit ones, and
// how the CPU a frame rises with every core busy, for the workers and the floor.
#pragma once

#include <vector>

#include "bench/ratio_table.h"

namespace bench {

// Adds the figures these rows divide by that no benchmark measures directly:
// "sequenceIdeal", the floor's draw time x frames / cores, and "sequenceBest",
// the fastest of the explicit settings.
void addSequenceMedians(Medians& medians, int cores);

std::vector<Ratio> sequenceRatios(int cores);

}  // namespace bench
