// Slurm through its own client commands: sbatch to submit, squeue and sacct
// to see what is still queued or running and how tasks ended.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/farm/slurm_fields.h"

namespace cli {

// Submits `script`; a non-empty `array` ("3,7") replaces the script's own
// array of tasks. Returns the job id. Throws RenderFailure with sbatch's own
// message when it is missing or refuses the job.
std::string submitToSlurm(const std::string& script, const std::string& array);

// The tasks of `jobs` still queued or running ("42_3"); none when squeue is
// missing or no longer knows the jobs.
std::vector<std::string> activeTasks(const std::vector<std::string>& jobs);

struct ShardTask {
    std::string job;
    TaskState state;
    std::string word;  // Slurm's own word for the state
};

struct SchedulerStates {
    std::string source;               // "sacct" or "squeue"
    std::map<long, ShardTask> tasks;  // by task number, which is the shard's
};

// What the scheduler says of the tasks of `jobs` (the later job's task for a
// shard both ran): from sacct where accounting is kept, else from squeue
// while it still lists the jobs; nothing when neither answers.
std::optional<SchedulerStates> schedulerStates(const std::vector<std::string>& jobs);

}  // namespace cli
