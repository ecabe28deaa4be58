// One of N equal, contiguous parts of a run of frames, so that the tasks of a
// cluster job array (or any scheduler's numbered jobs) each render their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "scene/frame_range.h"

namespace frames {

struct FrameShard {
    long index = 0;  // 0-based, below count
    long count = 1;
};

// The most shards a run can be split into: one per frame number.
constexpr long maxShardCount = scene::maxFrameNumber + 1;

// Reads the environment for `slurm/N`; returns nothing for an unset variable.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
EnvironmentLookup processEnvironment();

// "I/N", or "slurm/N" with I from SLURM_ARRAY_TASK_ID. Throws InputError
// naming the option.
FrameShard parseFrameShard(const std::string& text, const EnvironmentLookup& environment,
                           const std::string& option = "--shard");

// The shard's part of `range`; nothing when there are more shards than frames
// and this one is left without. Sizes differ by at most one frame, the larger
// parts last, and the parts in order cover the range exactly.
std::optional<scene::FrameRange> shardOf(const scene::FrameRange& range, const FrameShard& shard);

// The shard whose part holds `frame` of `range`.
long shardHolding(const scene::FrameRange& range, long shardCount, long frame);

// Throws InputError for a clip format; `option` names what asked for shards.
void checkShardable(const std::string& format, const std::string& option);

// What a shard left without frames says before it ends successfully.
std::string emptyShardLine(const FrameShard& shard, const scene::FrameRange& range);

}  // namespace frames
