// Shards: N equal, contiguous parts of a run of frames that cover it exactly,
// and the option that names one.
#include <gtest/gtest.h>


#include "frames/frame_shard.h"
#include "platform/input_error.h"

namespace cli::testing {
namespace {

scene::FrameRange run(long first, long last) { return scene::FrameRange{first, last}; }

struct PartCase {
    scene::FrameRange range;
    frames::FrameShard shard;
    std::optional<scene::FrameRange> part;
};

TEST(FrameShard, PartsOfARun) {
    const PartCase cases[] = {
        {run(0, 47), {0, 8}, run(0, 5)},
        {run(0, 47), {7, 8}, run(42, 47)},
        {run(0, 47), {0, 1}, run(0, 47)},
        {run(10, 14), {0, 3}, run(10, 11)},  // the first parts take the frames left over
        {run(10, 14), {1, 3}, run(12, 13)},
        {run(10, 14), {2, 3}, run(14, 14)},
        {run(5, 5), {0, 4}, run(5, 5)},
        {run(5, 5), {1, 4}, std::nullopt},  // more shards than frames
        {run(0, 4), {9, 10}, std::nullopt},
        {run(0, scene::maxFrameNumber), {frames::maxShardCount - 1, frames::maxShardCount}, run(scene::maxFrameNumber, scene::maxFrameNumber)},
        {run(0, scene::maxFrameNumber), {1, 3}, run(3333334, 6666666)},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.range.text() + " shard " + std::to_string(c.shard.index) + "/" + std::to_string(c.shard.count));
        const std::optional<scene::FrameRange> part = frames::shardOf(c.range, c.shard);
        ASSERT_EQ(part.has_value(), c.part.has_value());
        if (!part) continue;
        EXPECT_EQ(part->text(), c.part->text());
        EXPECT_EQ(frames::shardHolding(c.range, c.shard.count, part->first), c.shard.index);
        EXPECT_EQ(frames::shardHolding(c.range, c.shard.count, part->last), c.shard.index);
    }
}

TEST(FrameShard, PartsCoverTheRunInOrderAndDifferByAtMostOneFrame) {
    for (long frames = 1; frames <= 30; ++frames)
        for (long count = 1; count <= 35; ++count) {
            SCOPED_TRACE(std::to_string(frames) + " frames in " + std::to_string(count) + " shards");
            const scene::FrameRange range = run(100, 100 + frames - 1);
            long next = range.first, smallest = frames, largest = 0;
            for (long index = 0; index < count; ++index) {
                const std::optional<scene::FrameRange> part = frames::shardOf(range, {index, count});
                const long size = part ? part->count() : 0;
                smallest = std::min(smallest, size), largest = std::max(largest, size);
                if (!part) continue;
                ASSERT_EQ(part->first, next);
                for (long f = part->first; f <= part->last; ++f) ASSERT_EQ(frames::shardHolding(range, count, f), index) << f;
                next = part->last + 1;
            }
            EXPECT_EQ(next, range.last + 1);
            EXPECT_LE(largest - smallest, 1);
        }
}

// For a refused case the count is not looked at, and for an accepted one the message is not. An
// unset taskId is a variable that does not exist, which gets a different refusal from one that is
// set but empty.
struct ParseCase {
    std::string text;
    std::optional<std::string> taskId;  // SLURM_ARRAY_TASK_ID
    long index;                         // -1: refused
    long count;
    std::string message;                // a key part of the refusal
};

TEST(FrameShard, ReadsTheOption) {
    const ParseCase cases[] = {
        {"0/8", std::nullopt, 0, 8, ""},
        {"7/8", std::nullopt, 7, 8, ""},
        {"0/1", std::nullopt, 0, 1, ""},
        {"slurm/8", "3", 3, 8, ""},
        {"slurm/8", "0", 0, 8, ""},
        {"8/8", std::nullopt, -1, 0, "--shard 8/8: there is no shard 8: the 8 shards are numbered 0 to 7"},
        {"1/1", std::nullopt, -1, 0, "--shard 1/1: there is no shard 1: there is 1 shard, numbered 0"},
        {"0/0", std::nullopt, -1, 0, "--shard 0/0: there must be at least 1 shard"},
        {"two/8", std::nullopt, -1, 0, "--shard two/8: expected I/N"},
        {"3", std::nullopt, -1, 0, "--shard 3: expected I/N"},
        {"-1/8", std::nullopt, -1, 0, "expected I/N"},
        {"1/+8", std::nullopt, -1, 0, "expected I/N"},
        {" 1/8", std::nullopt, -1, 0, "expected I/N"},
        {"1/8/2", std::nullopt, -1, 0, "expected I/N"},
        {"/8", std::nullopt, -1, 0, "expected I/N"},
        {"0/99999999", std::nullopt, -1, 0, "at most 10000000 shards"},
        {"slurm/8", std::nullopt, -1, 0, "--shard slurm/8: SLURM_ARRAY_TASK_ID is not set"},
        {"slurm/8", "8", -1, 0, "--shard slurm/8: SLURM_ARRAY_TASK_ID 8 is not a shard: the 8 shards are numbered 0 to 7"},
        {"slurm/8", "", -1, 0, "SLURM_ARRAY_TASK_ID is \"\", not a shard number"},
        {"slurm/8", "4_2", -1, 0, "SLURM_ARRAY_TASK_ID is \"4_2\", not a shard number"},
        {"slurm/0", "0", -1, 0, "there must be at least 1 shard"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text + (c.taskId ? " with task " + *c.taskId : ""));
        const frames::EnvironmentLookup environment = [&](const std::string& name) -> std::optional<std::string> {
            EXPECT_EQ(name, "SLURM_ARRAY_TASK_ID");
            return c.taskId;
        };
        if (c.index < 0) {
            try {
                frames::parseFrameShard(c.text, environment);
                ADD_FAILURE() << "accepted";
            } catch (const platform::InputError& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
            continue;
        }
        const frames::FrameShard shard = frames::parseFrameShard(c.text, environment);
        EXPECT_EQ(shard.index, c.index);
        EXPECT_EQ(shard.count, c.count);
    }
}

TEST(FrameShard, OnlyImageSequencesSplit) {
    for (const char* format : {"", "png", "exr"}) EXPECT_NO_THROW(frames::checkShardable(format, "--shard")) << format;
    for (const char* format : {"mov", "webm", "mp4", "gif"}) {
        try {
            frames::checkShardable(format, "--shard");
            ADD_FAILURE() << format << " accepted";
        } catch (const platform::InputError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("--format ") + format + ": a clip cannot be split"),
                      std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace cli::testing
