// Which frames of a farm render are in its output folder. A frame counts once
// it has its final name: the frame writer renames complete files into place.
#pragma once

#include <string>
#include <vector>

#include "cli/farm/farm_manifest.h"
#include "cli/farm/slurm_client.h"

namespace cli {

struct FarmStatus {
    long existing = 0;
    std::vector<scene::FrameRange> missing;     // runs of missing frames, in order
    std::vector<long> missingShards;     // the shards that hold them, in order

    long missingCount() const;
};

FarmStatus farmStatus(const std::string& dir, const FarmManifest& manifest);

// "3,7,9-12": numbers as a list of runs, as job arrays and the report show them.
std::string runList(const std::vector<long>& numbers, const std::string& separator = ",");
std::string runList(const std::vector<scene::FrameRange>& runs, const std::string& separator = ",");

// The report of `knotwisp farm status`; `dir` as the user named it. Each
// shard's frames beside its task's state, when the scheduler gave them.
std::string statusReport(const std::string& dir, const FarmManifest& manifest, const FarmStatus& status,
                         const std::optional<SchedulerStates>& scheduler);

}  // namespace cli
