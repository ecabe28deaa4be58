// A farm's job script read back against the writer's template: the fixed
// lines as they are, and on the lines with values only the forms those values
// may take there (plain words by their rules on the #SBATCH lines, which
// sbatch reads without a shell; shell words the shell cannot expand in the
// body). A script that passes runs the render and nothing else. Kept apart
// from the writer, so that it checks the writer rather than repeating it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace knotwisp::testing {

struct ScriptValues {
    std::string problem;  // empty when every line is the template's
    std::string jobName;
    std::string array;
    std::string cpusPerTask;
    std::string memory;
    std::string logFolder;  // as sbatch reads it: "%%" is one '%'
    std::string partition;  // empty when the line is left out
    std::string time;
    std::vector<std::string> renderWords;  // the words after exec, unquoted
};

namespace scriptTemplate {

inline bool inSet(std::string_view s, std::string_view allowed) {
    return !s.empty() && s.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view digits = "0123456789";
constexpr std::string_view nameCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-";
// Characters the shell takes as they are in an unquoted word.
constexpr std::string_view plainShellCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./=:,+-@%";

inline bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
inline bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The value after `prefix` on a line that must start with it.
inline std::optional<std::string_view> after(std::string_view line, std::string_view prefix) {
    if (!startsWith(line, prefix)) return std::nullopt;
    return line.substr(prefix.size());
}

// One shell word at the start of `s`, as the writer quotes: plain characters
// only, or single quotes around anything but a quote, a quote itself written
// as '\''. Returns the word unquoted and removes it from `s`.
inline std::optional<std::string> takeShellWord(std::string_view& s) {
    std::string word;
    if (!s.empty() && s[0] != '\'') {
        const std::size_t end = std::min(s.find(' '), s.size());
        if (!inSet(s.substr(0, end), plainShellCharacters)) return std::nullopt;
        word = std::string(s.substr(0, end));
        s.remove_prefix(end);
        return word;
    }
    for (;;) {
        if (s.empty() || s[0] != '\'') return std::nullopt;
        const std::size_t close = s.find('\'', 1);
        if (close == std::string_view::npos) return std::nullopt;
        word += s.substr(1, close - 1);
        s.remove_prefix(close + 1);
        if (!startsWith(s, "\\''")) return word;
        word += '\'';
        s.remove_prefix(2);
    }
}

inline bool isFrames(std::string_view s) {
    const std::size_t dash = s.find('-');
    if (dash == std::string_view::npos) return inSet(s, digits);
    return inSet(s.substr(0, dash), digits) && inSet(s.substr(dash + 1), digits);
}

inline bool isPartitionList(std::string_view s) {
    if (!inSet(s, std::string(nameCharacters) + ",")) return false;
    return s.front() != ',' && s.back() != ',' && s.find(",,") == std::string_view::npos;
}

inline bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// The render line's words after exec: the command, render, the scene, and
// the options in the writer's order.
inline std::string renderWordsProblem(const std::vector<std::string>& w) {
    if (w.size() < 10) return "too few words";
    if (!isAbsolute(w[0]) || w[1] != "render" || !isAbsolute(w[2])) return "not the command rendering a scene";
    if (w[3] != "--frames" || !isFrames(w[4])) return "not --frames A-B";
    if (w[5] != "--shard" || !startsWith(w[6], "slurm/") || !inSet(std::string_view(w[6]).substr(6), digits))
        return "not --shard slurm/N";
    if (w[7] != "-o" || !isAbsolute(w[8])) return "not -o DIR";
    std::size_t i = 9;
    if (i + 1 < w.size() && w[i] == "--depth") {
        if (w[i + 1] != "8" && w[i + 1] != "16" && w[i + 1] != "32") return "not --depth 8, 16 or 32";
        i += 2;
    }
    if (i + 1 < w.size() && w[i] == "--format") {
        if (w[i + 1] != "png" && w[i + 1] != "exr") return "not --format png or exr";
        i += 2;
    }
    if (i + 2 != w.size() || w[i] != "--plugin" || !isAbsolute(w[i + 1])) return "not --plugin MODULE at the end";
    return "";
}

}  // namespace scriptTemplate

inline ScriptValues readScriptTemplate(const std::string& script) {
    using namespace scriptTemplate;
    ScriptValues v;
    if (script.empty() || script.back() != '\n') {
        v.problem = "the script does not end its last line";
        return v;
    }
    // Nothing but line breaks may break a line: sbatch and bash both end lines at \r too, in their ways.
    for (char c : script)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f) {
            v.problem = "the script holds a control character";
            return v;
        }
    std::vector<std::string> lines;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    std::size_t at = 0;
    const auto fail = [&](const std::string& why) {
        v.problem = "line " + std::to_string(at + 1) + " (" + (at < lines.size() ? lines[at].substr(0, 120) : "") +
                    "): " + why;
        return v;
    };
    const auto fixed = [&](std::string_view text) {
        if (at >= lines.size() || lines[at] != text) return false;
        ++at;
        return true;
    };
    // A line `prefix` VALUE `suffix` whose value `valid` allows.
    const auto withValue = [&](std::string_view prefix, std::string_view suffix, auto valid,
                               std::string& value) -> bool {
        if (at >= lines.size()) return false;
        const std::optional<std::string_view> rest = after(lines[at], prefix);
        if (!rest || !endsWith(*rest, suffix)) return false;
        const std::string_view inner = rest->substr(0, rest->size() - suffix.size());
        if (!valid(inner)) return false;
        value = std::string(inner);
        ++at;
        return true;
    };

    std::string comment;
    if (!fixed("#!/bin/bash")) return fail("not the shebang");
    // A comment holds anything but a line break, which the check above rules out.
    if (!withValue("# Renders ", ".", [](std::string_view) { return true; }, comment))
        return fail("not the comment naming the scene");
    if (!fixed("# Written by knotwisp farm slurm. Submit it again whole with `sbatch knotwisp-farm.sh`,") ||
        !fixed("# some shards only with `sbatch --array=3,7 knotwisp-farm.sh`, the missing ones with") ||
        !fixed("# `knotwisp farm slurm SCENE -o DIR --missing`."))
        return fail("not the comment on submitting it");
    if (!withValue("#SBATCH --job-name=knotwisp-", "", [](std::string_view s) { return inSet(s, nameCharacters); },
                   v.jobName))
        return fail("not a job name of plain characters");
    const auto isArray = [](std::string_view s) {
        return s == "0" || (startsWith(s, "0-") && inSet(s.substr(2), digits));
    };
    if (!withValue("#SBATCH --array=", "", isArray, v.array))
        return fail("not the array 0-N");
    if (!fixed("#SBATCH --ntasks=1")) return fail("not one task");
    if (!withValue("#SBATCH --cpus-per-task=", "", [](std::string_view s) { return inSet(s, digits); }, v.cpusPerTask))
        return fail("not a CPU count");
    if (!withValue("#SBATCH --mem=", "M", [](std::string_view s) { return inSet(s, digits); }, v.memory))
        return fail("not a memory size");
    // In sbatch's double quotes only " and \ are special; '%' is its pattern, "%%" a '%'.
    std::string logs;
    const auto quotedLogPath = [](std::string_view s) {
        if (s.empty() || s[0] != '/' || s.find_first_of("\"\\") != std::string_view::npos) return false;
        for (std::size_t i = 0; i < s.size(); ++i)
            if (s[i] == '%' && (i + 1 >= s.size() || s[++i] != '%')) return false;
        return true;
    };
    if (!withValue("#SBATCH --output=\"", "/knotwisp-farm-logs/shard-%a-job-%A.log\"", quotedLogPath, logs))
        return fail("not the log files' pattern in a folder sbatch reads as it is");
    for (std::size_t i = 0; i < logs.size(); ++i) {
        v.logFolder += logs[i];
        if (logs[i] == '%') ++i;  // the second of the pair
    }
    v.logFolder += "/knotwisp-farm-logs";
    withValue("#SBATCH --partition=", "", isPartitionList, v.partition);
    withValue("#SBATCH --time=", "", [](std::string_view s) { return inSet(s, "0123456789:-"); }, v.time);
    if (!fixed("set -euo pipefail")) return fail("not set -euo pipefail after the #SBATCH lines");
    if (!fixed("# One worker process of one thread per CPU of the task (the node's other CPUs") ||
        !fixed("# are other tasks'), within the memory it was given; the render's exit status") ||
        !fixed("# is the task's."))
        return fail("not the comment on the render's workers");
    if (!fixed("jobs=\"${SLURM_CPUS_PER_TASK:-$(nproc)}\"")) return fail("not the worker count");

    std::string words;
    if (!withValue("exec ",
                   " --jobs \"$jobs\" --threads 1 ${SLURM_MEM_PER_NODE:+--memory \"${SLURM_MEM_PER_NODE}M\"} --progress",
                   [](std::string_view) { return true; }, words))
        return fail("not the render with the task's workers and memory");
    --at;
    std::string_view rest = words;
    for (;;) {
        std::optional<std::string> word = takeShellWord(rest);
        if (!word) return fail("a word the shell would not take as it is");
        v.renderWords.push_back(*word);
        if (rest.empty()) break;
        if (rest[0] != ' ') return fail("words not parted by one space");
        rest.remove_prefix(1);
    }
    if (const std::string problem = renderWordsProblem(v.renderWords); !problem.empty()) return fail(problem);
    ++at;
    if (at != lines.size()) return fail("a line after the render");
    return v;
}

}  // namespace knotwisp::testing
