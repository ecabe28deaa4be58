#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames/worker_environment.h"

namespace cli {
namespace {

std::vector<std::string> environmentOf(std::vector<const char*> entries, int workers = 1) {
    entries.push_back(nullptr);
    return frames::workerEnvironment(entries.data(), workers);
}

// A worker alone gets huge pages asked for in GLIBC_TUNABLES; whatever else the
// user tuned stays, and a hugetlb choice of the user's own is left as it is.
TEST(WorkerEnvironment, AddsHugePagesToTheTunablesKeepingTheUsers) {
    const struct {
        std::vector<const char*> given;
        std::vector<std::string> expected;
    } cases[] = {
        {{"HOME=/root", "LANG=C"}, {"HOME=/root", "LANG=C", "GLIBC_TUNABLES=glibc.malloc.hugetlb=1"}},
        {{}, {"GLIBC_TUNABLES=glibc.malloc.hugetlb=1"}},
        {{"GLIBC_TUNABLES=glibc.malloc.arena_max=2", "A=1"},
         {"GLIBC_TUNABLES=glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", "A=1"}},
        {{"GLIBC_TUNABLES="}, {"GLIBC_TUNABLES=glibc.malloc.hugetlb=1"}},
        {{"GLIBC_TUNABLES=glibc.malloc.hugetlb=0"}, {"GLIBC_TUNABLES=glibc.malloc.hugetlb=0"}},
        {{"GLIBC_TUNABLES=glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2"},
         {"GLIBC_TUNABLES=glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2"}},
        // Only a whole tunable's name counts, and only the variable itself.
        {{"GLIBC_TUNABLES=x.glibc.malloc.hugetlb=0", "MY_GLIBC_TUNABLES=1"},
         {"GLIBC_TUNABLES=x.glibc.malloc.hugetlb=0:glibc.malloc.hugetlb=1", "MY_GLIBC_TUNABLES=1"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> got = environmentOf(c.given);
        EXPECT_EQ(got, c.expected) << (c.given.empty() ? "(empty)" : c.given.front());
    }
}

// Workers side by side start with the command's environment as it is.
TEST(WorkerEnvironment, LeavesSeveralWorkersTheCommandsOwn) {
    for (const std::vector<const char*>& given :
         {std::vector<const char*>{"HOME=/root"}, {"GLIBC_TUNABLES=glibc.malloc.arena_max=2", "A=1"}, {}}) {
        std::vector<std::string> expected(given.begin(), given.end());
        EXPECT_EQ(environmentOf(given, 2), expected);
        EXPECT_EQ(environmentOf(given, 16), expected);
    }
}

}  // namespace
}  // namespace cli
