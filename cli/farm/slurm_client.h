// Slurm through its own client commands: sbatch to submit, squeue to see
// what is still queued or running.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Submits `script`; a non-empty `array` ("3,7") replaces the script's own
// array of tasks. Returns the job id. Throws RenderFailure with sbatch's own
// message when it is missing or refuses the job.
std::string submitToSlurm(const std::string& script, const std::string& array);

// The tasks of `jobs` still queued or running ("42_3"); none when squeue is
// missing or no longer knows the jobs.
std::vector<std::string> activeTasks(const std::vector<std::string>& jobs);

}  // namespace cli
