// The CPUs counted as the process may use them: its affinity as taskset or a
// scheduler's cpuset leaves it, under a control group's quota, and the host's
// default iteration threads taken from that count.
#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <string>
#include <vector>

#include "emulator/host.h"
#include "emulator/usable_cpus.h"

namespace emulator {
namespace {

TEST(UsableCpus, ReadsCgroupQuotas) {
    struct Case {
        const char* cpuMax;
        std::optional<int> cpus;
    };
    const Case cpuMaxCases[] = {
        {"max 100000", std::nullopt},      {"150000 100000", 2},  {"50000 100000", 1},
        {"100000 100000\n", 1},            {"1 100000", 1},       {"1600000 100000", 16},
        {"garbage", std::nullopt},         {"", std::nullopt},    {"150000", std::nullopt},
        {"150000 100000 7", std::nullopt}, {"15x0 100000", std::nullopt}, {"-5 100000", std::nullopt},
        {"150000 0", std::nullopt},
    };
    for (const Case& c : cpuMaxCases) EXPECT_EQ(cpusOfCpuMax(c.cpuMax), c.cpus) << '"' << c.cpuMax << '"';

    struct CfsCase {
        const char* quota;
        const char* period;
        std::optional<int> cpus;
    };
    const CfsCase cfsCases[] = {
        {"-1", "100000", std::nullopt}, {"250000", "100000", 3}, {"50000", "100000", 1},
        {"x", "100000", std::nullopt},  {"", "", std::nullopt},  {"250000", "", std::nullopt},
    };
    for (const CfsCase& c : cfsCases) EXPECT_EQ(cpusOfCfsQuota(c.quota, c.period), c.cpus) << c.quota << " / " << c.period;
}

// Restricts the calling thread to the first `count` CPUs it may use, and restores it.
class RestrictedAffinity {
public:
    explicit RestrictedAffinity(int count) {
        CPU_ZERO(&original_);
        ok_ = ::sched_getaffinity(0, sizeof original_, &original_) == 0 && CPU_COUNT(&original_) >= count;
        if (!ok_) return;
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &original_)) CPU_SET(cpu, &fewer), ++taken;
        ok_ = ::sched_setaffinity(0, sizeof fewer, &fewer) == 0;
    }
    ~RestrictedAffinity() { ::sched_setaffinity(0, sizeof original_, &original_); }
    bool ok() const { return ok_; }

private:
    cpu_set_t original_;
    bool ok_ = false;
};

TEST(UsableCpus, CountsOnlyTheCpusOfTheAffinityMask) {
    const int unrestricted = usableCpus();
    ASSERT_GE(unrestricted, 1);
    for (int count : {1, 2, 3}) {
        if (count > unrestricted) continue;  // a quota or mask already smaller than this
        RestrictedAffinity restricted(count);
        ASSERT_TRUE(restricted.ok()) << count;
        EXPECT_EQ(usableCpus(), count);
        // The host's default iteration threads, as a worker's host starts with them.
        Host host(KNOTWISP_MODULE_PATH);
        EXPECT_EQ(host.services().iterationThreads(), count);
    }
    EXPECT_EQ(usableCpus(), unrestricted);
}

}  // namespace
}  // namespace emulator
