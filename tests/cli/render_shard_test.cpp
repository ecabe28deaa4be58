// Sharded renders: the shards of a sequence, rendered apart, write exactly the
// files of one whole render; bad shards are refused before anything is written.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "cli/command_run.h"
#include "cli/same_frames.h"
#include "cli/expect_refused.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

const char* const taskIdVariable = "SLURM_ARRAY_TASK_ID";

// Completion runs from 0 at frame 3 to 100 at frame 9, so a shard that started the animation
// afresh at its own first frame would show up in the byte comparison.
const std::string sevenFrames = R"({"name": "seq", "width": 64, "height": 48, "frames": [3, 9],
  "layer": {"type": "shape", "masks": [{"path": "M 4 4 C 20 0 40 0 60 40"}]},
  "effect": {"Animation > Completion": {"keyframes": [[3, 0], [9, 100]]}}})";

// Runs the command with the job array's task variable set, or unset.
CommandResult runAsTask(const std::vector<std::string>& args, std::optional<std::string> taskId,
                        const TempFolder& folder, const TempFolder& capture) {
    // The command inherits this process's environment. Unsetting matters when the tests themselves
    // run inside a job array, whose own task number would otherwise get through.
    if (taskId) setenv(taskIdVariable, taskId->c_str(), 1);
    else unsetenv(taskIdVariable);
    CommandResult r = runCommand(args, folder.file(""), capture.file("run"));
    unsetenv(taskIdVariable);
    return r;
}

TEST(RenderShard, ShardsTogetherWriteTheWholeRender) {
    TempFolder folder, capture;
    writeFile(folder.file("seq.json"), sevenFrames);
    const CommandResult whole = runAsTask({"render", "seq.json", "-o", "whole"}, std::nullopt, folder, capture);
    ASSERT_EQ(whole.status, 0) << whole.err;

    // Shard 1 as "1/3", the others as tasks of a job array; shard 2 with workers.
    const CommandResult first = runAsTask({"render", "seq.json", "--shard", "slurm/3", "-o", "parts"}, "0", folder, capture);
    const CommandResult second = runAsTask({"render", "seq.json", "--shard", "1/3", "-o", "parts"}, "2", folder, capture);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(first.out.find("3 frames in "), std::string::npos) << first.out;
    EXPECT_EQ(sortedEntries(folder.file("parts")),
              (std::vector<std::string>{"seq_0003.png", "seq_0004.png", "seq_0005.png", "seq_0006.png", "seq_0007.png"}));
    const CommandResult third =
        runAsTask({"render", "seq.json", "--shard", "slurm/3", "--jobs", "2", "-o", "parts"}, "2", folder, capture);
    ASSERT_EQ(third.status, 0) << third.err;

    const auto names = sortedEntries(folder.file("whole"));
    ASSERT_EQ(names.size(), 7u);
    EXPECT_TRUE(sameFrames(folder.file("whole"), folder.file("parts")));
}

// Five frames in two shards split 3 + 2, leaving 7 and 8 for shard 1; frame 9 stays out because
// --frames ends at 8.
TEST(RenderShard, ShardsSplitTheFramesOption) {
    TempFolder folder, capture;
    writeFile(folder.file("seq.json"), sevenFrames);
    const CommandResult r =
        runAsTask({"render", "seq.json", "--frames", "4-8", "--shard", "1/2", "-o", "out"}, std::nullopt, folder, capture);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sortedEntries(folder.file("out")), (std::vector<std::string>{"seq_0007.png", "seq_0008.png"}));
}

// Shards 0 to 6 take one frame each, so shard 8 gets none. That counts as success, so a job array
// larger than the sequence has no failed tasks.
TEST(RenderShard, AShardWithoutFramesSaysSoAndSucceeds) {
    TempFolder folder, capture;
    writeFile(folder.file("seq.json"), sevenFrames);
    const CommandResult r =
        runAsTask({"render", "seq.json", "--shard", "slurm/10", "-o", "out"}, "8", folder, capture);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("shard 8/10 has no frames: 7 frames (3-9) in 10 shards leave it none"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "");
    // is_empty throws on a missing path, so the output folder must exist even without frames; a
    // refused shard leaves no folder at all.
    EXPECT_TRUE(fs::is_empty(folder.file("out")));
}

struct BadShardCase {
    const char* name;
    std::vector<std::string> args;  // after "render seq.json"
    std::optional<std::string> taskId;
    std::string message;
};

// Shards count from 0, so 4 is already past a count of 4. The last case has a good shard and must
// still report the bad frames.
const BadShardCase badShards[] = {
    {"PastTheCount", {"--shard", "4/4"}, std::nullopt, "--shard 4/4: there is no shard 4: the 4 shards are numbered 0 to 3"},
    {"NoShards", {"--shard", "0/0"}, std::nullopt, "--shard 0/0: there must be at least 1 shard"},
    {"Text", {"--shard", "first/4"}, std::nullopt, "--shard first/4: expected I/N"},
    {"NotInAJobArray", {"--shard", "slurm/4"}, std::nullopt, "--shard slurm/4: SLURM_ARRAY_TASK_ID is not set"},
    {"TaskPastTheCount", {"--shard", "slurm/4"}, "4", "SLURM_ARRAY_TASK_ID 4 is not a shard"},
    {"ShardOfBadFrames", {"--shard", "0/2", "--frames", "9-3"}, std::nullopt, "--frames 9-3: the last frame comes"},
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the type.
void PrintTo(const BadShardCase& c, std::ostream* out) { *out << c.name; }

class BadShard : public ::testing::TestWithParam<BadShardCase> {};

TEST_P(BadShard, ExplainsAndWritesNothing) {
    const BadShardCase& c = GetParam();
    TempFolder folder, capture;
    writeFile(folder.file("seq.json"), sevenFrames);
    std::vector<std::string> args{"render", "seq.json", "-o", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult r = runAsTask(args, c.taskId, folder, capture);

    expectRefused(r, c.message);
    // Captured output goes to a separate folder, so any entry here besides the scene was made by
    // the command.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"seq.json"}) << "the command left files behind";
}

INSTANTIATE_TEST_SUITE_P(Render, BadShard, ::testing::ValuesIn(badShards),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli::testing
