// Slurm's words: what a job script may carry and what its client commands
// print, accepted exactly in the forms Slurm gives them and nothing near them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/farm/script_values.h"
#include "cli/farm/slurm_fields.h"

namespace cli::testing {
namespace {

// Holds the Slurm field checks to tables of accepted words and near misses such as stray blanks,
// line ends and empty parts. Partition lists and time limits go through one helper that runs the
// yes-or-no function and the throwing one on the same rows, so the two cannot disagree unnoticed.
// Job ids and task ids have a single function each and loop over their own tables. The quoted
// trace names the failing word and makes its blanks visible.
struct WordCase {
    std::string word;
    bool valid;
};

// Each word is what `is` says of it, and `problem` finds fault with exactly the words that are not.
template <std::size_t N, typename Is, typename Problem>
void expectWords(const WordCase (&cases)[N], Is is, Problem problem) {
    for (const WordCase& c : cases) {
        SCOPED_TRACE("\"" + c.word + "\"");
        EXPECT_EQ(is(c.word), c.valid);
        EXPECT_EQ(problem(c.word).has_value(), !c.valid);
    }
}

TEST(SlurmFields, PartitionLists) {
    const WordCase cases[] = {
        {"render", true}, {"gpu-a100_2.x", true}, {"render,gpu", true}, {"a,b,c,d", true}, {"7", true},
        {"", false}, {"a b", false}, {",render", false}, {"render,", false}, {"render,,gpu", false},
        {"render;gpu", false}, {"rénder", false}, {"render\n", false}, {std::string("re\0nder", 7), false},
    };
    expectWords(cases, isPartitionList, partitionProblem);
}

TEST(SlurmFields, TimeLimits) {
    const WordCase cases[] = {
        {"30", true}, {"30:00", true}, {"2:00:00", true}, {"1-12", true}, {"1-12:30", true}, {"1-12:30:15", true},
        {"0", true}, {"007:0", true},
        {"", false}, {"soon", false}, {"1:2:3:4", false}, {"1-2:3:4:5", false}, {":30", false}, {"30:", false},
        {"1::2", false}, {"1-", false}, {"-12", false}, {"1-2-3", false}, {"1:2-3", false}, {" 30", false},
        {"30 ", false}, {"+30", false}, {"1.5", false}, {"30\n", false},
    };
    expectWords(cases, isTimeLimit, timeLimitProblem);
}

TEST(SlurmFields, ParsableJobIds) {
    // The id is the digits before the first semicolon, or the whole line without one. A trailing
    // carriage return spoils the line even after the semicolon.
    const struct {
        std::string line;
        std::optional<std::string> id;
    } cases[] = {
        {"4242", "4242"}, {"4242;test", "4242"}, {"4242;", "4242"}, {"17;a;b c", "17"},
        {"", std::nullopt}, {"sbatch: warning: a test cluster", std::nullopt}, {";test", std::nullopt},
        {"4242 ", std::nullopt}, {" 4242", std::nullopt}, {"4242\r", std::nullopt}, {"4242;test\r", std::nullopt},
        {"Submitted batch job 4242", std::nullopt}, {"42a;test", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.line + "\"");
        EXPECT_EQ(parsableJobId(c.line), c.id);
    }
}

TEST(SlurmFields, TaskIds) {
    // Digits, then at most one underscore with digits after it; a bracketed range of tasks is not
    // a single task.
    const WordCase cases[] = {
        {"42", true}, {"42_3", true}, {"0_0", true},
        {"", false}, {"_3", false}, {"42_", false}, {"42_3_1", false}, {"42_[3-7]", false}, {"JOBID", false},
        {"42 ", false}, {"42\r", false}, {"42-3", false},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE("\"" + c.word + "\"");
        EXPECT_EQ(isTaskId(c.word), c.valid);
    }
}

// Lines of `sacct --parsable2 --format=JobID,State` and `squeue --format=%i|%T`.
TEST(SlurmFields, TaskLines) {
    using S = TaskState;
    const struct {
        std::string line;
        std::optional<TaskLine> parsed;
    } cases[] = {
        {"42_3|COMPLETED", TaskLine{"42", {3}, S::Complete, "COMPLETED"}},
        {"42_0|PENDING", TaskLine{"42", {0}, S::Pending, "PENDING"}},
        {"42_1|RUNNING", TaskLine{"42", {1}, S::Running, "RUNNING"}},
        {"42_1|COMPLETING", TaskLine{"42", {1}, S::Running, "COMPLETING"}},
        {"42_2|FAILED", TaskLine{"42", {2}, S::Failed, "FAILED"}},
        {"42_2|CANCELLED by 1000", TaskLine{"42", {2}, S::Failed, "CANCELLED"}},
        {"42_2|TIMEOUT", TaskLine{"42", {2}, S::Failed, "TIMEOUT"}},
        {"42_2|NODE_FAIL", TaskLine{"42", {2}, S::Failed, "NODE_FAIL"}},
        {"42_2|OUT_OF_MEMORY", TaskLine{"42", {2}, S::Failed, "OUT_OF_MEMORY"}},
        {"42_2|REQUEUED", TaskLine{"42", {2}, S::Pending, "REQUEUED"}},
        // sacct keeps an array's pending tasks on one line.
        {"42_[4-7]|PENDING", TaskLine{"42", {4, 5, 6, 7}, S::Pending, "PENDING"}},
        {"42_[1,3-4,9]|PENDING", TaskLine{"42", {1, 3, 4, 9}, S::Pending, "PENDING"}},
        {"42_[0-2%1]|PENDING", TaskLine{"42", {0, 1, 2}, S::Pending, "PENDING"}},
        // Anything else is no task's line.
        {"", std::nullopt}, {"JobID|State", std::nullopt}, {"42|COMPLETED", std::nullopt},
        {"42_3.batch|COMPLETED", std::nullopt}, {"42_3.extern|COMPLETED", std::nullopt},
        {"42_3|completed", std::nullopt}, {"42_3|DONE", std::nullopt}, {"42_3|", std::nullopt},
        {"42_3 COMPLETED", std::nullopt}, {"42_3|COMPLETED ", std::nullopt}, {"42_3|CANCELLED by x", std::nullopt},
        {"42_3|COMPLETED\r", std::nullopt}, {"_3|COMPLETED", std::nullopt}, {"42_|COMPLETED", std::nullopt},
        {"x42_3|COMPLETED", std::nullopt}, {"42_[7-4]|PENDING", std::nullopt}, {"42_[4-7|PENDING", std::nullopt},
        {"42_[]|PENDING", std::nullopt}, {"42_[4,,5]|PENDING", std::nullopt}, {"42_[0-99999999]|PENDING", std::nullopt},
        {"sacct: error: Slurm accounting storage is disabled", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.line + "\"");
        const std::optional<TaskLine> parsed = parseTaskLine(c.line);
        ASSERT_EQ(parsed.has_value(), c.parsed.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->job, c.parsed->job);
        EXPECT_EQ(parsed->tasks, c.parsed->tasks);
        EXPECT_EQ(parsed->state, c.parsed->state);
        EXPECT_EQ(parsed->word, c.parsed->word);
    }
}

}  // namespace
}  // namespace cli::testing
