#include "cli/farm/slurm_script.h"

#include <cctype>
#include <filesystem>

#include "platform/input_error.h"
#include "cli/farm/shell_word.h"
#include "cli/farm/slurm_fields.h"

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

}  // namespace

std::string slurmScript(const SlurmJob& job) {
    const FarmManifest& m = job.manifest;
    const std::string shards = std::to_string(m.shards);
    std::string s = "#!/bin/bash\n";
    s += "# Renders " + m.scene + ", frames " + m.frames.text() + ", in " + shards +
         " shards: one per task of this job array, into " + job.outDir + ".\n";
    s += "# Written by knotwisp farm slurm. Submit it again whole with `sbatch knotwisp-farm.sh`,\n";
    s += "# some shards only with `sbatch --array=3,7 knotwisp-farm.sh`, the missing ones with\n";
    s += "# `knotwisp farm slurm SCENE -o DIR --missing`.\n";
    s += "#SBATCH --job-name=" + jobName(m.name) + "\n";
    s += "#SBATCH --array=" + scene::FrameRange{0, m.shards - 1}.text() + "\n";
    s += "#SBATCH --ntasks=1\n";
    s += "#SBATCH --cpus-per-task=" + std::to_string(job.resources.cpus) + "\n";
    s += "#SBATCH --mem=" + std::to_string(job.resources.memoryMiB) + "M\n";
    s += "#SBATCH --output=\"" + slurmLogFolder(job.outDir) + "/shard-%a-job-%A.log\"\n";
    if (!m.partition.empty()) s += "#SBATCH --partition=" + m.partition + "\n";
    if (!m.time.empty()) s += "#SBATCH --time=" + m.time + "\n";
    s += "set -euo pipefail\n";
    s += "# One worker process of one thread per CPU of the task (the node's other CPUs\n";
    s += "# are other tasks'), within the memory it was given; the render's exit status\n";
    s += "# is the task's.\n";
    s += "jobs=\"${SLURM_CPUS_PER_TASK:-$(nproc)}\"\n";
    s += "exec " + shellWord(job.command) + " render " + shellWord(m.scene) + " --frames " + m.frames.text() +
         " --shard slurm/" + shards + " -o " + shellWord(job.outDir);
    if (m.depth != 0) s += " --depth " + std::to_string(m.depth);
    if (!m.format.empty()) s += " --format " + m.format;
    s += " --plugin " + shellWord(job.modulePath) +
         " --jobs \"$jobs\" --threads 1 ${SLURM_MEM_PER_NODE:+--memory \"${SLURM_MEM_PER_NODE}M\"} --progress\n";
    return s;
}

void checkPartition(const std::string& value) {
    if (!isPartitionList(value))
        throw platform::InputError("--partition " + value + ": not a partition name (letters, digits, _ . - and commas)");
}

void checkTimeLimit(const std::string& value) {
    if (!isTimeLimit(value))
        throw platform::InputError("--time " + value +
                         ": not a time limit; expected minutes, MM:SS, HH:MM:SS, D-HH, D-HH:MM or D-HH:MM:SS, "
                         "e.g. 2:00:00");
}

}  // namespace cli
