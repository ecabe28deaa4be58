#include "cli/farm/slurm_script.h"

#include <cctype>
#include <filesystem>

#include "platform/input_error.h"
#include "cli/farm/script_values.h"
#include "cli/farm/shell_word.h"

namespace cli {

std::string slurmScriptPath(const std::string& dir) {
    return (std::filesystem::path(dir) / "knotwisp-farm.sh").string();
}

std::string slurmLogFolder(const std::string& dir) {
    return (std::filesystem::path(dir) / "knotwisp-farm-logs").string();
}

namespace {

// Job names show in queue listings; keep them to characters every tool prints plainly.
std::string jobName(const std::string& name) {
    std::string plain = "knotwisp-" + name;
    for (char& c : plain)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
    return plain;
}

void checkWritable(const std::string& what, const std::string& value, const ValueProblem& problem) {
    if (problem) throw platform::InputError(what + " " + shownValue(value) + ": " + *problem);
}

// Everything the script holds in words of its own, checked where it is written.
void checkWritable(const SlurmJob& job) {
    const FarmManifest& m = job.manifest;
    checkWritable("the scene", m.scene, scriptPathProblem(m.scene));
    checkWritable("the output folder", job.outDir, sbatchPathProblem(job.outDir));
    checkWritable("the scene's copy", job.scenePath, scriptPathProblem(job.scenePath));
    checkWritable("this command's executable", job.command, scriptPathProblem(job.command));
    checkWritable("the effect module", job.modulePath, scriptPathProblem(job.modulePath));
    if (!m.partition.empty()) checkWritable("the partition", m.partition, partitionProblem(m.partition));
    if (!m.time.empty()) checkWritable("the time limit", m.time, timeLimitProblem(m.time));
    checkWritable("the format", m.format, frameFormatProblem(m.format));
}

}  // namespace

std::string slurmScript(const SlurmJob& job) {
    checkWritable(job);
    const FarmManifest& m = job.manifest;
    const std::string shards = std::to_string(m.shards);
    std::string s = "#!/bin/bash\n";
    s += "# Renders " + m.scene + " (its copy " + job.scenePath + "), frames " + m.frames.text() + ", in " + shards +
         " shards: one per task of this job array, into " + job.outDir + ".\n";
    s += "# Written by knotwisp farm slurm. Submit it again whole with `sbatch knotwisp-farm.sh`,\n";
    s += "# some shards only with `sbatch --array=3,7 knotwisp-farm.sh`, the missing ones with\n";
    s += "# `knotwisp farm slurm SCENE -o DIR --missing`.\n";
    // sbatch reads these lines itself, before any shell: the values on them are
    // plain words by their rules, and the log folder sits in double quotes.
    s += "#SBATCH --job-name=" + jobName(m.name) + "\n";
    s += "#SBATCH --array=" + scene::FrameRange{0, m.shards - 1}.text() + "\n";
    s += "#SBATCH --ntasks=1\n";
    s += "#SBATCH --cpus-per-task=" + std::to_string(job.resources.cpus) + "\n";
    s += "#SBATCH --mem=" + std::to_string(job.resources.memoryMiB) + "M\n";
    s += "#SBATCH --output=\"" + sbatchFileName(slurmLogFolder(job.outDir)) + "/shard-%a-job-%A.log\"\n";
    if (!m.partition.empty()) s += "#SBATCH --partition=" + m.partition + "\n";
    if (!m.time.empty()) s += "#SBATCH --time=" + m.time + "\n";
    s += "set -euo pipefail\n";
    s += "# One worker process of one thread per CPU of the task (the node's other CPUs\n";
    s += "# are other tasks'), within the memory it was given; the render's exit status\n";
    s += "# is the task's.\n";
    s += "jobs=\"${SLURM_CPUS_PER_TASK:-$(nproc)}\"\n";
    s += "exec " + shellWord(job.command) + " render " + shellWord(job.scenePath) + " --frames " +
         shellWord(m.frames.text()) + " --shard " + shellWord("slurm/" + shards) + " -o " + shellWord(job.outDir);
    s += " --depth " + shellWord(std::to_string(m.depth)) + " --format " + shellWord(m.format);
    s += " --plugin " + shellWord(job.modulePath) +
         " --jobs \"$jobs\" --threads 1 ${SLURM_MEM_PER_NODE:+--memory \"${SLURM_MEM_PER_NODE}M\"} --progress\n";
    return s;
}

}  // namespace cli
