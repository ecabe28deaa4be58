// A job's script written and read back: every line the template's, and the
// values on them exactly the job's, so that what the manifest and the paths
// hold arrives in the render's arguments and nowhere else.
#pragma once

#include <string>
#include <vector>

#include "cli/farm/slurm_script.h"
#include "support/slurm_script_template.h"

namespace knotwisp::testing {

// What is wrong with `script` as the script of `job`; empty when nothing.
inline std::string farmScriptProblem(const cli::SlurmJob& job, const std::string& script) {
    const ScriptValues v = readScriptTemplate(script);
    if (!v.problem.empty()) return v.problem;
    const cli::FarmManifest& m = job.manifest;
    const std::vector<std::string> words{job.command, "render", job.scenePath, "--frames", m.frames.text(), "--shard",
                                         "slurm/" + std::to_string(m.shards), "-o", job.outDir, "--depth",
                                         std::to_string(m.depth), "--format", m.format, "--plugin", job.modulePath};
    if (v.renderWords != words) return "the render's words are not the job's";
    if (v.partition != m.partition) return "the partition is not the job's";
    if (v.time != m.time) return "the time limit is not the job's";
    if (v.logFolder != cli::slurmLogFolder(job.outDir)) return "the log folder is not in the output folder";
    if (v.array != (m.shards == 1 ? "0" : "0-" + std::to_string(m.shards - 1))) return "the array is not the shards";
    if (v.cpusPerTask != std::to_string(job.resources.cpus)) return "the CPUs are not the job's";
    return "";
}

}  // namespace knotwisp::testing
