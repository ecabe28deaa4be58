// How many CPUs this process may keep busy at once: the default for every count
// of threads and worker processes. std::thread::hardware_concurrency() counts
// the machine's CPUs and ignores the process's affinity (taskset, a
// scheduler's cpuset) and a control group's CPU quota (a container, a
// scheduler's cgroup), so defaults taken from it oversubscribe.
#pragma once

#include <optional>
#include <string>

namespace emulator {

// The CPUs in this thread's affinity mask, no more than the quota of the
// control group it runs in or any group above it (cgroup v2 cpu.max, or v1
// cpu.cfs_quota_us over cpu.cfs_period_us), rounded up; at least 1.
int usableCpus();

// The CPUs a cgroup v2 cpu.max text ("150000 100000": quota and period in
// microseconds) allows, rounded up and at least 1; none for "max" (no quota)
// or a text that is not a quota.
std::optional<int> cpusOfCpuMax(const std::string& text);

// The same for cgroup v1's two files; a quota of -1 is none.
std::optional<int> cpusOfCfsQuota(const std::string& quotaText, const std::string& periodText);

}  // namespace emulator
