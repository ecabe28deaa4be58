#include "scene/nearest_names.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace scene {

int editDistance(const std::string& a, const std::string& b) {
    std::vector<int> previous(b.size() + 1), current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::vector<std::string> nearestNames(const std::string& given, const std::vector<std::string>& candidates,
                                      std::size_t limit) {
    std::vector<std::pair<int, std::size_t>> ranked;
    for (std::size_t i = 0; i < candidates.size(); ++i) ranked.emplace_back(editDistance(given, candidates[i]), i);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& l, const auto& r) { return l.first < r.first; });

    std::vector<std::string> names;
    for (const auto& [distance, i] : ranked) {
        if (names.size() == limit) break;
        const bool close = distance <= static_cast<int>(std::max(given.size(), candidates[i].size()) / 2);
        if (!close && !names.empty()) break;
        if (std::find(names.begin(), names.end(), candidates[i]) == names.end()) names.push_back(candidates[i]);
    }
    return names;
}

std::string quotedAlternatives(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
        out += "\"" + names[i] + "\"";
    }
    return out;
}

}  // namespace scene
