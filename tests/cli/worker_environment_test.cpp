#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/worker_environment.h"

namespace cli {
namespace {

std::vector<std::string> environmentOf(std::vector<const char*> entries) {
    entries.push_back(nullptr);
    return workerEnvironment(entries.data());
}

// Huge pages are asked for in GLIBC_TUNABLES; whatever else the user tuned
// stays, and a hugetlb choice of the user's own is left as it is.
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

}  // namespace
}  // namespace cli
