#include "cli/farm/farm_status.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "frames/frame_shard.h"
#include "cli/farm/shell_word.h"
#include "cli/plural.h"

namespace cli {

namespace {

bool isCompleteFrame(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

long FarmStatus::missingCount() const {
    long n = 0;
    for (const scene::FrameRange& run : missing) n += run.count();
    return n;
}

FarmStatus farmStatus(const std::string& dir, const FarmManifest& manifest) {
    FarmStatus status;
    const std::filesystem::path folder(dir);
    for (long frame = manifest.frames.first; frame <= manifest.frames.last; ++frame) {
        if (isCompleteFrame((folder / manifest.frameFile(frame)).string())) {
            ++status.existing;
            continue;
        }
        if (!status.missing.empty() && status.missing.back().last == frame - 1) status.missing.back().last = frame;
        else status.missing.push_back(scene::FrameRange{frame, frame});
        const long shard = frames::shardHolding(manifest.frames, manifest.shards, frame);
        if (status.missingShards.empty() || status.missingShards.back() != shard) status.missingShards.push_back(shard);
    }
    return status;
}

std::string runList(const std::vector<scene::FrameRange>& runs, const std::string& separator) {
    std::string text;
    for (const scene::FrameRange& run : runs) text += (text.empty() ? "" : separator) + run.text();
    return text;
}

std::string runList(const std::vector<long>& numbers, const std::string& separator) {
    std::vector<scene::FrameRange> runs;
    for (long n : numbers) {
        if (!runs.empty() && runs.back().last == n - 1) runs.back().last = n;
        else runs.push_back(scene::FrameRange{n, n});
    }
    return runList(runs, separator);
}

namespace {

const char* stateName(TaskState state) {
    switch (state) {
        case TaskState::Pending: return "pending";
        case TaskState::Running: return "running";
        case TaskState::Complete: return "complete";
        case TaskState::Failed: return "failed";
    }
    return "";
}

long missingWithin(const std::vector<scene::FrameRange>& missing, const scene::FrameRange& range) {
    long n = 0;
    for (const scene::FrameRange& run : missing)
        n += std::max(0L, std::min(run.last, range.last) - std::max(run.first, range.first) + 1);
    return n;
}

// "shard 1, frames 4-6: 2 of 3 in the folder; failed (FAILED, task 42_1)" for
// each shard with frames, and where the states came from.
std::string shardLines(const FarmManifest& manifest, const FarmStatus& status,
                       const std::optional<SchedulerStates>& scheduler) {
    std::string lines;
    for (long shard = 0; shard < std::min(manifest.shards, manifest.frames.count()); ++shard) {
        const std::optional<scene::FrameRange> range = frames::shardOf(manifest.frames, {shard, manifest.shards});
        if (!range) continue;
        lines += "shard " + std::to_string(shard) + ", frames " + range->text() + ": " +
                 std::to_string(range->count() - missingWithin(status.missing, *range)) + " of " +
                 std::to_string(range->count()) + " in the folder";
        if (scheduler) {
            const auto task = scheduler->tasks.find(shard);
            if (task == scheduler->tasks.end()) lines += "; not listed";
            else
                lines += std::string("; ") + stateName(task->second.state) + " (" + task->second.word + ", task " +
                         task->second.job + "_" + std::to_string(shard) + ")";
        }
        lines += "\n";
    }
    if (manifest.submittedJobs.empty()) return lines + "no job submitted yet (--dry-run)\n";
    std::string jobs;
    for (const std::string& job : manifest.submittedJobs) jobs += (jobs.empty() ? "" : ", ") + job;
    if (!scheduler)
        return lines + "the tasks' states are unknown: neither sacct nor squeue answers for job" +
               (manifest.submittedJobs.size() == 1 ? " " : "s ") + jobs + "\n";
    return lines + "states of job" + (manifest.submittedJobs.size() == 1 ? " " : "s ") + jobs + " from " +
           scheduler->source + "\n";
}

}  // namespace

std::string statusReport(const std::string& dir, const FarmManifest& manifest, const FarmStatus& status,
                         const std::optional<SchedulerStates>& scheduler) {
    const long total = manifest.frames.count();
    std::string report = manifest.scene + ", frames " + manifest.frames.text() + " in " +
                         plural(manifest.shards, "shard") + ": ";
    if (status.missing.empty())
        return report + "all " + plural(total, "frame") + " are in " + dir + "/\n" +
               shardLines(manifest, status, scheduler);
    report += std::to_string(status.existing) + " of " + plural(total, "frame") + " are in " + dir + "/\n";
    report += "missing " + plural(status.missingCount(), "frame") + ": " + runList(status.missing, ", ") + " (" +
              (status.missingShards.size() == 1 ? "shard " : "shards ") + runList(status.missingShards, ", ") + ")\n";
    report += "render them with: knotwisp farm slurm " + shellWord(manifest.scene) + " -o " + shellWord(dir) +
              " --missing\n";
    return report + shardLines(manifest, status, scheduler);
}

}  // namespace cli
