// Slurm's words: what a job script may carry and what its client commands
// print, accepted exactly in the forms Slurm gives them and nothing near them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/farm/script_values.h"
#include "cli/farm/slurm_fields.h"

namespace cli::testing {
namespace {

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

}  // namespace
}  // namespace cli::testing
