// `farm slurm` and `farm status` without a cluster: the job script it writes
// is run here as the array's tasks would run it, and sbatch is a stand-in
// that records what it was asked. The real cluster is the farm test's.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "cli/command_run.h"
#include "cli/expect_refused.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

// The tests run the real command in a temporary folder and then play the cluster's part. Some
// write the job script with --dry-run and run it through bash with the variables Slurm would set,
// one call per array task. Others let the command submit, with small shell scripts on PATH
// answering as sbatch and squeue and logging their arguments. What a farm has done is read back
// from its output folder, so the order matters: write the script, run tasks, ask for status, then
// rerun with --missing. Output is captured in a separate folder, so the work folder shows just
// what the command left there.
const std::string tenFrames = R"({"name": "seq", "width": 64, "height": 48, "frames": [0, 9],
  "layer": {"type": "shape", "masks": [{"path": "M 4 4 C 20 0 40 0 60 40"}]},
  "effect": {"Animation > Completion": {"keyframes": [[0, 0], [9, 100]]}}})";

// Runs the written job script as array task `task` would, with `cpus` CPUs
// (and `memory` MiB when given).
int runTask(const TempFolder& folder, const std::string& dir, int task, int cpus, const std::string& memory = "") {
    // The variables are set for this one bash alone. The log goes beside the output folder, for
    // example out-task.log next to out/, so it is not mixed with the frames; each run replaces the
    // log of the one before.
    const std::string command = "cd " + folder.file("") + " && SLURM_ARRAY_TASK_ID=" + std::to_string(task) +
                                " SLURM_CPUS_PER_TASK=" + std::to_string(cpus) +
                                (memory.empty() ? "" : " SLURM_MEM_PER_NODE=" + memory) + " bash " + dir +
                                "/knotwisp-farm.sh >" + dir + "-task.log 2>&1";
    return WEXITSTATUS(std::system(command.c_str()));
}

// Only frames are listed, since the farm's script and its json file are in the same folder. A
// folder is read in no fixed order, so the names are sorted; the zero-padded numbers make that
// frame order.
std::vector<std::string> framesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FarmCommand, TheScriptsTasksRenderTheShardsAndStatusFollowsThem) {
    TempFolder folder, capture;
    writeFile(folder.file("seq.json"), tenFrames);
    // Ten frames in 3 shards give shards of 4, 3 and 3: frames 0-3, 4-6 and 7-9, for array tasks
    // 0, 1 and 2.
    const CommandResult wrote =
        runCommand({"farm", "slurm", "seq.json", "-o", "out", "--shards", "3", "--cpus", "2", "--partition", "render",
                    "--time", "30", "--dry-run"},
                   folder.file(""), capture.file("run"));
    ASSERT_EQ(wrote.status, 0) << wrote.err;
    EXPECT_NE(wrote.out.find("wrote out/knotwisp-farm.sh: frames 0-9 of seq.json in 3 shards of up to 4 frames, "
                             "2 CPUs and "),
              std::string::npos)
        << wrote.out;
    EXPECT_NE(wrote.out.find("not submitted (--dry-run); submit it with: sbatch out/knotwisp-farm.sh"),
              std::string::npos)
        << wrote.out;

    const std::string script = readFile(folder.file("out/knotwisp-farm.sh"));
    // Most entries end with the line break so that a longer value cannot match: "--time=30" would
    // also be found in "--time=300".
    for (const char* line : {"#SBATCH --array=0-2\n", "#SBATCH --cpus-per-task=2\n", "#SBATCH --partition=render\n",
                             "#SBATCH --time=30\n", "set -euo pipefail\n", " --jobs \"$jobs\" --threads 1 "})
        EXPECT_NE(script.find(line), std::string::npos) << line << "in:\n" << script;
    // The test fixes no amount, only that it is a whole number of megabytes above zero.
    EXPECT_TRUE(std::regex_search(script, std::regex("#SBATCH --mem=[1-9][0-9]*M\n"))) << script;
    // The folder was given as "out", but the script holds its full path, so a task finds it
    // whatever folder it starts in.
    EXPECT_NE(script.find(" --frames 0-9 --shard slurm/3 -o " + fs::canonical(folder.file("out")).string()),
              std::string::npos)
        << script;

    const auto status = [&] { return runCommand({"farm", "status", "out"}, folder.file(""), capture.file("status")); };
    // The middle shard runs first, which leaves a gap on either side, so the status has to report
    // two separate ranges and two shards.
    ASSERT_EQ(runTask(folder, "out", 1, 2), 0) << readFile(folder.file("out-task.log"));
    EXPECT_EQ(framesIn(folder.file("out")),
              (std::vector<std::string>{"seq_0004.png", "seq_0005.png", "seq_0006.png"}));
    const CommandResult partly = status();
    // Exit status 1 means frames are still missing and 0 that all are there, so a caller need not
    // read the text.
    EXPECT_EQ(partly.status, 1) << partly.err;
    EXPECT_NE(partly.out.find("frames 0-9 in 3 shards: 3 of 10 frames are in out/\n"
                              "missing 7 frames: 0-3, 7-9 (shards 0, 2)\n"),
              std::string::npos)
        << partly.out;
    EXPECT_NE(partly.out.find("render them with: knotwisp farm slurm "), std::string::npos) << partly.out;

    // The rerun asks for what the first run asked.
    const CommandResult rest =
        runCommand({"farm", "slurm", "seq.json", "-o", "out", "--missing", "--dry-run"}, folder.file(""), capture.file("run"));
    ASSERT_EQ(rest.status, 0) << rest.err;
    EXPECT_NE(rest.out.find("submit it with: sbatch --array=0,2 out/knotwisp-farm.sh"), std::string::npos) << rest.out;
    // The shards to rerun are named on the sbatch command line, so the script stays the same byte
    // for byte although --shards, --cpus and the rest were not repeated.
    EXPECT_EQ(readFile(folder.file("out/knotwisp-farm.sh")), script);

    // These tasks get 1 and 3 CPUs where the script asked for 2; the comparison below then also
    // shows that the pixels do not depend on the CPU count.
    ASSERT_EQ(runTask(folder, "out", 0, 1), 0) << readFile(folder.file("out-task.log"));
    ASSERT_EQ(runTask(folder, "out", 2, 3), 0) << readFile(folder.file("out-task.log"));
    const CommandResult done = status();
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.out.find("all 10 frames are in out/"), std::string::npos) << done.out;

    // The same scene rendered in one go is the reference. The lists of names must agree before the
    // loop compares contents, or a missing or extra frame would go unseen there.
    const CommandResult whole = runCommand({"render", "seq.json", "-o", "whole"}, folder.file(""), capture.file("run"));
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(framesIn(folder.file("out")), framesIn(folder.file("whole")));
    for (const auto& name : framesIn(folder.file("whole")))
        EXPECT_EQ(readFile(folder.file("out/" + name)), readFile(folder.file("whole/" + name))) << name;

    const CommandResult nothing =
        runCommand({"farm", "slurm", "seq.json", "-o", "out", "--missing"}, folder.file(""), capture.file("run"));
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_NE(nothing.out.find("all 10 frames of seq.json are in out/; nothing to submit"), std::string::npos)
        << nothing.out;
}

TEST(FarmCommand, AFailingRenderFailsItsTask) {
    TempFolder folder, capture;
    writeFile(folder.file("seq.json"), R"({"name": "seq", "width": 32, "height": 32, "frames": [0, 5], "layer": {"type": "solid"}})");
    // Writing the script succeeds even with a module that fails; the failure shows only when a
    // task renders.
    const CommandResult wrote = runCommand(
        {"farm", "slurm", "seq.json", "-o", "out", "--dry-run", "--plugin", KNOTWISP_FAILING_MODULE_PATH},
        folder.file(""), capture.file("run"));
    ASSERT_EQ(wrote.status, 0) << wrote.err;
    // The render's exit status must come through the script, because the task's own status is how
    // Slurm learns that it failed.
    EXPECT_EQ(runTask(folder, "out", 0, 2), 1) << readFile(folder.file("out-task.log"));
    EXPECT_EQ(framesIn(folder.file("out")), std::vector<std::string>{});
}

TEST(FarmCommand, ATaskRendersWithinTheMemoryItWasGiven) {
    TempFolder folder, capture;
    writeFile(folder.file("seq.json"), tenFrames);
    ASSERT_EQ(runCommand({"farm", "slurm", "seq.json", "-o", "out", "--dry-run"}, folder.file(""), capture.file("run"))
                  .status,
              0);
    // With 1 MiB the render refuses to start, with the status for bad input. The message speaks of
    // --memory, which shows that the script passes Slurm's figure on as that option.
    EXPECT_EQ(runTask(folder, "out", 0, 2, "1"), 2) << readFile(folder.file("out-task.log"));
    EXPECT_NE(readFile(folder.file("out-task.log")).find("--memory allows 1 MB"), std::string::npos)
        << readFile(folder.file("out-task.log"));
    EXPECT_EQ(framesIn(folder.file("out")), std::vector<std::string>{});
}

// Stand-ins for Slurm's client on the PATH: an sbatch that submits (or
// refuses) and a squeue that lists the tasks `queued` names.
class FarmSubmit : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(bin.file("sbatch"), "#!/bin/sh\necho \"$@\" >>" + bin.file("calls") +
                                          "\necho 'sbatch: warning: a test cluster'\necho '4242;test'\n");
        // Its log lines begin with "squeue" to tell them from those of sbatch. Until a test writes
        // `queued`, cat fails, so the script prints nothing and exits with an error; the command
        // must take that as no tasks waiting.
        writeFile(bin.file("squeue"), "#!/bin/sh\necho squeue \"$@\" >>" + bin.file("calls") + "\ncat " +
                                          bin.file("queued") + " 2>/dev/null\n");
        chmod(bin.file("sbatch").c_str(), 0755);
        chmod(bin.file("squeue").c_str(), 0755);
        oldPath = getenv("PATH");
        setenv("PATH", (bin.file("") + ":" + oldPath).c_str(), 1);
        writeFile(folder.file("seq.json"), tenFrames);
    }
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

    TempFolder bin, folder, capture;
    std::string oldPath;
};

TEST_F(FarmSubmit, SubmitsTheScriptAndKeepsTheJobId) {
    const CommandResult r = runCommand({"farm", "slurm", "seq.json", "-o", "out"}, folder.file(""), capture.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("submitted job 4242 (shards 0); follow it with: knotwisp farm status out"), std::string::npos)
        << r.out;
    // The whole log is compared, so this also shows that a first submission calls sbatch once and
    // does not ask squeue.
    EXPECT_EQ(readFile(bin.file("calls")), "--parsable out/knotwisp-farm.sh\n");
    // The id is kept in the output folder because a later --missing run, a new process, needs it
    // to ask squeue about the job.
    EXPECT_NE(readFile(folder.file("out/knotwisp-farm.json")).find("\"4242\""), std::string::npos);

    const CommandResult again =
        runCommand({"farm", "slurm", "seq.json", "-o", "out", "--missing"}, folder.file(""), capture.file("run"));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(readFile(bin.file("calls")), "--parsable out/knotwisp-farm.sh\n"
                                           "squeue --noheader --array --format=%i --jobs=4242\n"
                                           "--parsable --array=0 out/knotwisp-farm.sh\n");
}

// Each shard's state as the scheduler has it: from sacct, else from squeue
// (which lists finished jobs for a while), else said to be unknown.
TEST_F(FarmSubmit, StatusShowsEachShardsStateFromTheScheduler) {
    const std::string noAccounting = "echo 'sacct: error: Slurm accounting storage is disabled' >&2\nexit 1\n";
    const struct {
        const char* name;
        std::string sacct;   // the stand-in's script
        std::string queued;  // what squeue lists
        std::vector<std::string> lines;
    } cases[] = {
        {"Sacct", "printf '4242_0|COMPLETED\\n4242_1|FAILED\\n4242_2|CANCELLED by 0\\n'\n", "",
         {"shard 0, frames 0-3: 0 of 4 in the folder; complete (COMPLETED, task 4242_0)\n",
          "shard 1, frames 4-6: 0 of 3 in the folder; failed (FAILED, task 4242_1)\n",
          "shard 2, frames 7-9: 0 of 3 in the folder; failed (CANCELLED, task 4242_2)\n",
          "states of job 4242 from sacct\n"}},
        {"PendingTogether", "printf '4242_0|RUNNING\\n4242_[1-2]|PENDING\\n'\n", "",
         {"shard 0, frames 0-3: 0 of 4 in the folder; running (RUNNING, task 4242_0)\n",
          "shard 1, frames 4-6: 0 of 3 in the folder; pending (PENDING, task 4242_1)\n",
          "shard 2, frames 7-9: 0 of 3 in the folder; pending (PENDING, task 4242_2)\n"}},
        {"Squeue", noAccounting, "4242_0|RUNNING\n4242_2|FAILED\n",
         {"shard 0, frames 0-3: 0 of 4 in the folder; running (RUNNING, task 4242_0)\n",
          "shard 1, frames 4-6: 0 of 3 in the folder; not listed\n",
          "shard 2, frames 7-9: 0 of 3 in the folder; failed (FAILED, task 4242_2)\n",
          "states of job 4242 from squeue\n"}},
        {"Neither", noAccounting, "",
         {"shard 0, frames 0-3: 0 of 4 in the folder\n",
          "the tasks' states are unknown: neither sacct nor squeue answers for job 4242\n"}},
    };
    ASSERT_EQ(runCommand({"farm", "slurm", "seq.json", "-o", "out", "--shards", "3"}, folder.file(""),
                         capture.file("run"))
                  .status,
              0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(bin.file("sacct"), "#!/bin/sh\n" + c.sacct);
        chmod(bin.file("sacct").c_str(), 0755);
        writeFile(bin.file("queued"), c.queued);
        const CommandResult r = runCommand({"farm", "status", "out"}, folder.file(""), capture.file("run"));
        EXPECT_EQ(r.status, 1) << r.err;
        for (const std::string& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    }
}

TEST_F(FarmSubmit, MissingFramesWaitForTheTasksStillQueued) {
    ASSERT_EQ(runCommand({"farm", "slurm", "seq.json", "-o", "out"}, folder.file(""), capture.file("run")).status, 0);
    // Slurm names an array task by job id and task number, so this is task 0 of job 4242.
    writeFile(bin.file("queued"), "4242_0\n");
    const CommandResult r =
        runCommand({"farm", "slurm", "seq.json", "-o", "out", "--missing"}, folder.file(""), capture.file("run"));
    expectRefused(r, "--missing: tasks of this farm are still queued or running (4242_0); wait for them, or cancel "
                     "them with: scancel 4242");
    // Only a second submission would contain "--array=0": the first passes no --array, and
    // squeue's own --array is followed by a space.
    EXPECT_EQ(readFile(bin.file("calls")).find("--array=0"), std::string::npos) << "submitted all the same";
}

TEST_F(FarmSubmit, ARefusalIsReportedWithSbatchsOwnWords) {
    // Writing over the file keeps its permissions, so it is still executable without another
    // chmod.
    writeFile(bin.file("sbatch"), "#!/bin/sh\necho 'sbatch: error: invalid partition specified: gpu' >&2\nexit 1\n");
    const CommandResult r = runCommand({"farm", "slurm", "seq.json", "-o", "out", "--partition", "gpu"},
                                       folder.file(""), capture.file("run"));
    // A refusal by the cluster gives status 1, unlike bad input, which gives 2.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("sbatch refused out/knotwisp-farm.sh (exit status 1): sbatch: error: invalid partition "
                         "specified: gpu"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(folder.file("out/knotwisp-farm.sh"))) << "the script stays for the user to mend";
}

struct BadFarmCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<std::string> args;  // after "farm"
    std::string message;
};

const BadFarmCase badFarms[] = {
    {"ClipFormat", {"slurm", "seq.json", "-o", "out", "--format", "mov"}, "--format mov: a clip cannot be split"},
    {"UnknownFormat", {"slurm", "seq.json", "-o", "out", "--format", "tiff"}, "--format tiff: not a format of frames"},
    {"Partition", {"slurm", "seq.json", "-o", "out", "--partition", "a b"}, "--partition a b: not a partition name"},
    {"Time", {"slurm", "seq.json", "-o", "out", "--time", "soon"}, "--time soon: not a time limit"},
    {"QuoteInFolder", {"slurm", "seq.json", "-o", "out\"j"}, "/out\"j: sbatch cannot read a path with \""},
    {"Frames", {"slurm", "seq.json", "-o", "out", "--frames", "5-2"}, "--frames 5-2: the last frame comes"},
    {"FramesOutsideTheScene", {"slurm", "seq.json", "-o", "out", "--frames", "5-12"},
     "--frames 5-12: some of these frames are in the scene, whose frames are 0-9"},
    {"Scene", {"slurm", "missing.json", "-o", "out"}, "missing.json: cannot read the scene"},
    {"NoFarmToFinish", {"slurm", "seq.json", "-o", "out", "--missing"}, "out: not a farm's output folder"},
    {"NoFarmToReport", {"status", "out"}, "out: not a farm's output folder"},
};

// GoogleTest finds this by its name and argument type; without it, a failing case would be printed
// as raw bytes.
void PrintTo(const BadFarmCase& c, std::ostream* out) { *out << c.name; }

class BadFarm : public ::testing::TestWithParam<BadFarmCase> {};

TEST_P(BadFarm, ExplainsAndWritesNothing) {
    const BadFarmCase& c = GetParam();
    TempFolder folder, capture;
    writeFile(folder.file("seq.json"), tenFrames);
    std::vector<std::string> args{"farm"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult r = runCommand(args, folder.file(""), capture.file("run"));
    expectRefused(r, c.message);
    // The refusal has to come before the output folder is made, so even an empty out/ would fail
    // here.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"seq.json"}) << "the command left files behind";
}

INSTANTIATE_TEST_SUITE_P(Farm, BadFarm, ::testing::ValuesIn(badFarms),
                         [](const auto& info) { return std::string(info.param.name); });

// The tasks render the farm's copy of the scene: a scene changed since, with
// fewer frames or another depth, changes neither what a rerun asks for nor
// the frames it finds missing.
TEST(FarmCommand, MissingFramesOfAChangedSceneAreTheCopys) {
    for (const std::string& changed :
         {std::string(R"({"name": "seq", "width": 64, "height": 48, "frames": [0, 4], "layer": {"type": "solid"}})"),
          std::string(R"({"name": "seq", "width": 64, "height": 48, "frames": [0, 9], "depth": 32,
                          "layer": {"type": "solid"}})")}) {
        TempFolder folder, capture;
        writeFile(folder.file("seq.json"), tenFrames);
        ASSERT_EQ(runCommand({"farm", "slurm", "seq.json", "-o", "out", "--dry-run"}, folder.file(""),
                             capture.file("run"))
                      .status,
                  0);
        const std::string script = readFile(folder.file("out/knotwisp-farm.sh"));
        writeFile(folder.file("seq.json"), changed);
        const CommandResult r = runCommand({"farm", "slurm", "seq.json", "-o", "out", "--missing", "--dry-run"},
                                           folder.file(""), capture.file("run"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("sbatch --array=0"), std::string::npos) << r.out;
        EXPECT_EQ(readFile(folder.file("out/knotwisp-farm.sh")), script);
        EXPECT_EQ(readFile(folder.file("out/knotwisp-farm-scene/seq.json")), tenFrames);
    }
}

TEST(FarmCommand, MissingFramesOfAnotherSceneAreRefused) {
    TempFolder folder, capture;
    writeFile(folder.file("seq.json"), tenFrames);
    // The contents equal those of seq.json, so it is the scene's name alone that makes this
    // another farm.
    writeFile(folder.file("other.json"), tenFrames);
    ASSERT_EQ(runCommand({"farm", "slurm", "seq.json", "-o", "out", "--dry-run"}, folder.file(""), capture.file("run"))
                  .status,
              0);
    // The first case changes the scene and the second the number of shards. Either would make the
    // shard numbers of the existing farm stand for something else.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"other.json", "-o", "out", "--missing"},
          std::vector<std::string>{"seq.json", "-o", "out", "--missing", "--shards", "5"}}) {
        std::vector<std::string> args{"farm", "slurm"};
        args.insert(args.end(), extra.begin(), extra.end());
        // Only the option's name is checked, since the two cases are refused for different
        // reasons.
        expectRefused(runCommand(args, folder.file(""), capture.file("run")), "--missing: ");
    }
}

}  // namespace
}  // namespace cli::testing
