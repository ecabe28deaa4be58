#include "cli/farm/farm_status.h"

#include <sys/stat.h>

#include <filesystem>

#include "frames/frame_shard.h"
#include "cli/farm/shell_word.h"

namespace cli {

namespace {

bool isCompleteFrame(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string plural(long n, const std::string& word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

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

std::string statusReport(const std::string& dir, const FarmManifest& manifest, const FarmStatus& status) {
    const long total = manifest.frames.count();
    std::string report = manifest.scene + ", frames " + manifest.frames.text() + " in " +
                         plural(manifest.shards, "shard") + ": ";
    if (status.missing.empty()) return report + "all " + plural(total, "frame") + " are in " + dir + "/\n";
    report += std::to_string(status.existing) + " of " + plural(total, "frame") + " are in " + dir + "/\n";
    report += "missing " + plural(status.missingCount(), "frame") + ": " + runList(status.missing, ", ") + " (" +
              (status.missingShards.size() == 1 ? "shard " : "shards ") + runList(status.missingShards, ", ") + ")\n";
    report += "render them with: knotwisp farm slurm " + shellWord(manifest.scene) + " -o " + shellWord(dir) +
              " --missing\n";
    return report;
}

}  // namespace cli
