#include "frames/worker_environment.h"

#include <algorithm>

namespace frames {

namespace {

constexpr const char tunablesName[] = "GLIBC_TUNABLES=";
constexpr const char hugePages[] = "glibc.malloc.hugetlb=1";

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Whether a colon-separated tunables list sets glibc.malloc.hugetlb.
bool setsHugePages(const std::string& tunables) {
    for (std::size_t at = 0; at <= tunables.size();) {
        const std::size_t end = std::min(tunables.find(':', at), tunables.size());
        if (startsWith(tunables.substr(at, end - at), "glibc.malloc.hugetlb=")) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

std::vector<std::string> workerEnvironment(const char* const* environment, int workers) {
    std::vector<std::string> out;
    for (const char* const* entry = environment; entry && *entry; ++entry) out.emplace_back(*entry);
    if (workers != 1) return out;
    for (std::string& text : out)
        if (startsWith(text, tunablesName)) {
            const std::string tunables = text.substr(sizeof tunablesName - 1);
            if (!setsHugePages(tunables)) text += (tunables.empty() ? "" : ":") + std::string(hugePages);
            return out;
        }
    out.push_back(tunablesName + std::string(hugePages));
    return out;
}

}  // namespace frames
