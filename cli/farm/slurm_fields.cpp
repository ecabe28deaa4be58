#include "cli/farm/slurm_fields.h"

#include <algorithm>

namespace cli {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), isDigit); }

// `s` split at every `separator` into between 1 and `maxParts` parts, each `valid`.
template <typename Valid>
bool joinedBy(std::string_view s, char separator, std::size_t maxParts, Valid valid) {
    for (std::size_t parts = 1;; ++parts) {
        if (parts > maxParts) return false;
        const std::size_t end = s.find(separator);
        if (!valid(s.substr(0, end))) return false;
        if (end == std::string_view::npos) return true;
        s.remove_prefix(end + 1);
    }
}

bool isPartitionName(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' || c == '-';
    });
}

}  // namespace

bool isPartitionList(std::string_view value) {
    return joinedBy(value, ',', std::string_view::npos, isPartitionName);
}

bool isTimeLimit(std::string_view value) {
    const std::size_t dash = value.find('-');
    if (dash != std::string_view::npos) {
        if (!allDigits(value.substr(0, dash))) return false;
        value.remove_prefix(dash + 1);
    }
    return joinedBy(value, ':', 3, allDigits);
}

std::optional<std::string> parsableJobId(std::string_view line) {
    const std::size_t semicolon = line.find(';');
    const std::string_view id = line.substr(0, semicolon);
    if (!allDigits(id)) return std::nullopt;
    // The cluster's name is anything up to the line's end; a carriage return ends the line too.
    if (semicolon != std::string_view::npos && line.find_first_of("\r\n", semicolon) != std::string_view::npos)
        return std::nullopt;
    return std::string(id);
}

bool isJobId(std::string_view value) { return allDigits(value); }

bool isTaskId(std::string_view line) { return joinedBy(line, '_', 2, allDigits); }

}  // namespace cli
