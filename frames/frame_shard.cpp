#include "frames/frame_shard.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/input_error.h"

namespace frames {

namespace {

const char* const taskIdVariable = "SLURM_ARRAY_TASK_ID";

// A plain decimal count: digits only, no sign, no spaces, within reach of long.
bool parseCount(const std::string& text, long& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stol(text);
    return true;
}

std::string numbering(long count) {
    return count == 1 ? "there is 1 shard, numbered 0"
                      : "the " + std::to_string(count) + " shards are numbered 0 to " + std::to_string(count - 1);
}

}  // namespace

EnvironmentLookup processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

FrameShard parseFrameShard(const std::string& text, const EnvironmentLookup& environment, const std::string& option) {
    const std::string place = option + " " + text + ": ";
    const std::string expected =
        "expected I/N, the I-th of N equal parts counted from 0 (e.g. 0/8), or slurm/N to take I from " +
        std::string(taskIdVariable);
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) throw platform::InputError(place + expected);

    FrameShard shard;
    if (!parseCount(text.substr(slash + 1), shard.count)) throw platform::InputError(place + expected);
    if (shard.count == 0) throw platform::InputError(place + "there must be at least 1 shard; " + expected);
    if (shard.count > maxShardCount)
        throw platform::InputError(place + "at most " + std::to_string(maxShardCount) + " shards, one per frame number");

    const std::string index = text.substr(0, slash);
    if (index == "slurm") {
        const std::optional<std::string> task = environment(taskIdVariable);
        if (!task)
            throw platform::InputError(place + taskIdVariable + " is not set; run it as a task of a Slurm job array, or give " +
                             "the shard as I/" + std::to_string(shard.count));
        if (!parseCount(*task, shard.index))
            throw platform::InputError(place + taskIdVariable + " is \"" + *task + "\", not a shard number");
        if (shard.index >= shard.count)
            throw platform::InputError(place + taskIdVariable + " " + *task + " is not a shard: " + numbering(shard.count));
        return shard;
    }
    if (!parseCount(index, shard.index)) throw platform::InputError(place + expected);
    if (shard.index >= shard.count)
        throw platform::InputError(place + "there is no shard " + index + ": " + numbering(shard.count));
    return shard;
}

std::optional<scene::FrameRange> shardOf(const scene::FrameRange& range, const FrameShard& shard) {
    // The first `longer` shards take one frame more than the others.
    const long base = range.count() / shard.count;
    const long longer = range.count() % shard.count;
    const long size = base + (shard.index < longer ? 1 : 0);
    if (size == 0) return std::nullopt;
    scene::FrameRange part;
    part.first = range.first + shard.index * base + std::min(shard.index, longer);
    part.last = part.first + size - 1;
    return part;
}

long shardHolding(const scene::FrameRange& range, long shardCount, long frame) {
    const long base = range.count() / shardCount;
    const long longer = range.count() % shardCount;
    const long offset = frame - range.first;
    const long inLonger = longer * (base + 1);
    return offset < inLonger ? offset / (base + 1) : longer + (offset - inLonger) / base;
}

namespace {

// Frames in a clip cannot be rendered apart; only image sequences can be sharded.
bool isImageSequenceFormat(const std::string& format) { return format.empty() || format == "png" || format == "exr"; }

}  // namespace

void checkShardable(const std::string& format, const std::string& option) {
    if (isImageSequenceFormat(format)) return;
    static const std::set<std::string> clips{"mov", "webm", "mp4", "gif"};
    if (!clips.count(format)) throw platform::InputError("--format " + format + ": not a format of frames; expected png or exr");
    throw platform::InputError("--format " + format + ": a clip cannot be split into shards (" + option +
                     "); render the shards as frames (--format png or exr) and make the clip from them");
}

std::string emptyShardLine(const FrameShard& shard, const scene::FrameRange& range) {
    return "shard " + std::to_string(shard.index) + "/" + std::to_string(shard.count) + " has no frames: " +
           std::to_string(range.count()) + " frame" + (range.count() == 1 ? "" : "s") + " (" + range.text() +
           ") in " + std::to_string(shard.count) + " shards leave it none; nothing to render";
}

}  // namespace frames
