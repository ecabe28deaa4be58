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

std::optional<TaskState> taskStateOf(std::string_view word) {
    static const struct {
        std::string_view word;
        TaskState state;
    } words[] = {
        {"PENDING", TaskState::Pending},       {"REQUEUED", TaskState::Pending},
        {"REQUEUE_HOLD", TaskState::Pending},  {"REQUEUE_FED", TaskState::Pending},
        {"RESV_DEL_HOLD", TaskState::Pending}, {"RUNNING", TaskState::Running},
        {"CONFIGURING", TaskState::Running},   {"COMPLETING", TaskState::Running},
        {"SUSPENDED", TaskState::Running},     {"STOPPED", TaskState::Running},
        {"SIGNALING", TaskState::Running},     {"STAGE_OUT", TaskState::Running},
        {"RESIZING", TaskState::Running},      {"COMPLETED", TaskState::Complete},
        {"FAILED", TaskState::Failed},         {"CANCELLED", TaskState::Failed},
        {"TIMEOUT", TaskState::Failed},        {"NODE_FAIL", TaskState::Failed},
        {"OUT_OF_MEMORY", TaskState::Failed},  {"BOOT_FAIL", TaskState::Failed},
        {"DEADLINE", TaskState::Failed},       {"PREEMPTED", TaskState::Failed},
        {"REVOKED", TaskState::Failed},        {"SPECIAL_EXIT", TaskState::Failed},
    };
    for (const auto& w : words)
        if (w.word == word) return w.state;
    return std::nullopt;
}

namespace {

// The most task numbers one line may stand for: an array's largest size.
constexpr long maxLineTasks = 10000000;

// "3", or "[4-7,9]" with an optional "%N" throttle before the ']'.
bool readTasks(std::string_view s, std::vector<long>& tasks) {
    const auto number = [](std::string_view d, long& n) {
        if (!allDigits(d) || d.size() > 8) return false;
        n = std::stol(std::string(d));
        return true;
    };
    long n = 0;
    if (s.empty() || s.front() != '[') {
        if (!number(s, n)) return false;
        tasks.push_back(n);
        return true;
    }
    if (s.size() < 3 || s.back() != ']') return false;
    s = s.substr(1, s.size() - 2);
    if (const std::size_t throttle = s.find('%'); throttle != std::string_view::npos) {
        if (!allDigits(s.substr(throttle + 1))) return false;
        s = s.substr(0, throttle);
    }
    return joinedBy(s, ',', std::string_view::npos, [&](std::string_view run) {
        const std::size_t dash = run.find('-');
        long first = 0, last = 0;
        if (!number(run.substr(0, dash), first)) return false;
        last = first;
        if (dash != std::string_view::npos && !number(run.substr(dash + 1), last)) return false;
        if (last < first || static_cast<long>(tasks.size()) + (last - first) >= maxLineTasks) return false;
        for (long t = first; t <= last; ++t) tasks.push_back(t);
        return true;
    });
}

}  // namespace

std::optional<TaskLine> parseTaskLine(std::string_view line) {
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    const std::string_view id = line.substr(0, bar);
    std::string_view word = line.substr(bar + 1);
    // sacct says who cancelled a job after the word: "CANCELLED by 1000".
    if (const std::size_t space = word.find(' '); space != std::string_view::npos) {
        const std::string_view by = word.substr(space);
        if (by.substr(0, 4) != " by " || !allDigits(by.substr(4))) return std::nullopt;
        word = word.substr(0, space);
    }
    const std::optional<TaskState> state = taskStateOf(word);
    const std::size_t underscore = id.find('_');
    if (!state || underscore == std::string_view::npos || !isJobId(id.substr(0, underscore))) return std::nullopt;
    TaskLine parsed{std::string(id.substr(0, underscore)), {}, *state, std::string(word)};
    if (!readTasks(id.substr(underscore + 1), parsed.tasks)) return std::nullopt;
    return parsed;
}

}  // namespace cli
