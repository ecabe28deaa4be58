#include "emulator/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace emulator {
namespace {

std::optional<int> cpusOfQuota(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    return static_cast<int>(std::max<long long>(1, (quota + period - 1) / period));
}

// A whole decimal number, nothing after it but white space.
std::optional<long long> wholeNumber(std::istream& in) {
    long long v = 0;
    if (!(in >> v)) return std::nullopt;
    return v;
}

std::optional<int> affinityCpus() {
    for (int size = 1024; size <= (1 << 20); size *= 4) {
        cpu_set_t* set = CPU_ALLOC(size);
        if (!set) return std::nullopt;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        const bool read = ::sched_getaffinity(0, bytes, set) == 0;
        const int count = read ? CPU_COUNT_S(bytes, set) : 0;
        const bool tooSmall = !read && errno == EINVAL;
        CPU_FREE(set);
        if (read && count > 0) return count;
        if (!tooSmall) return std::nullopt;
    }
    return std::nullopt;
}

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

struct CgroupMount {
    std::string root;        // the part of the hierarchy mounted
    std::string mountPoint;  // where
    bool v2 = false;
};

// The mounts of the unified hierarchy and of v1's cpu controller.
std::vector<CgroupMount> cgroupMounts() {
    std::vector<CgroupMount> mounts;
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, field;
        fields >> id >> parent >> device >> root >> mountPoint;
        while (fields >> field && field != "-") {
        }
        std::string type, source, options;
        fields >> type >> source >> options;
        const bool v1Cpu = type == "cgroup" && ("," + options + ",").find(",cpu,") != std::string::npos;
        if (type == "cgroup2" || v1Cpu) mounts.push_back({root, mountPoint, type == "cgroup2"});
    }
    return mounts;
}

// This process's group in the hierarchy: "0::/a/b" for v2, "4:cpu,cpuacct:/a/b" for v1.
std::optional<std::string> groupPath(bool v2) {
    std::ifstream in("/proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const bool matches = v2 ? line.compare(0, first, "0") == 0 && controllers.empty()
                                : ("," + controllers + ",").find(",cpu,") != std::string::npos;
        if (matches) return line.substr(second + 1);
    }
    return std::nullopt;
}

// The smallest quota of the process's group and the groups above it, up to the mount.
std::optional<int> quotaCpus(const CgroupMount& mount) {
    const std::optional<std::string> path = groupPath(mount.v2);
    if (!path) return std::nullopt;
    // Inside a container the mount's root is the container's own group.
    std::string relative = *path;
    if (mount.root != "/" && relative.compare(0, mount.root.size(), mount.root) == 0)
        relative = relative.substr(mount.root.size());
    std::optional<int> least;
    for (std::string dir = mount.mountPoint + relative;;) {
        const std::optional<int> here =
            mount.v2 ? cpusOfCpuMax(firstLine(dir + "/cpu.max"))
                     : cpusOfCfsQuota(firstLine(dir + "/cpu.cfs_quota_us"), firstLine(dir + "/cpu.cfs_period_us"));
        if (here && (!least || *here < *least)) least = here;
        if (dir.size() <= mount.mountPoint.size()) break;
        dir = dir.substr(0, dir.find_last_of('/'));
        if (dir.size() < mount.mountPoint.size()) dir = mount.mountPoint;
    }
    return least;
}

}  // namespace

std::optional<int> cpusOfCpuMax(const std::string& text) {
    std::istringstream in(text);
    std::string quota;
    if (!(in >> quota) || quota == "max") return std::nullopt;
    std::istringstream quotaIn(quota);
    const std::optional<long long> q = wholeNumber(quotaIn), p = wholeNumber(in);
    std::string rest;
    if (!q || !p || !quotaIn.eof() || (in >> rest)) return std::nullopt;
    return cpusOfQuota(*q, *p);
}

std::optional<int> cpusOfCfsQuota(const std::string& quotaText, const std::string& periodText) {
    std::istringstream quotaIn(quotaText), periodIn(periodText);
    const std::optional<long long> q = wholeNumber(quotaIn), p = wholeNumber(periodIn);
    std::string rest;
    if (!q || !p || (quotaIn >> rest) || (periodIn >> rest)) return std::nullopt;
    return cpusOfQuota(*q, *p);
}

int usableCpus() {
    int cpus = affinityCpus().value_or(static_cast<int>(std::thread::hardware_concurrency()));
    for (const CgroupMount& mount : cgroupMounts())
        if (const std::optional<int> quota = quotaCpus(mount)) cpus = std::min(cpus, *quota);
    return std::max(1, cpus);
}

}  // namespace emulator
