// Hands a job script to Slurm through its own client, sbatch.
#pragma once

#include <string>

namespace cli {

// Submits `script`; a non-empty `array` ("3,7") replaces the script's own
// array of tasks. Returns the job id. Throws RenderFailure with sbatch's own
// message when it is missing or refuses the job.
std::string submitToSlurm(const std::string& script, const std::string& array);

}  // namespace cli
