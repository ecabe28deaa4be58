#include "cli/farm/script_values.h"

#include <algorithm>
#include <cstdio>

#include "cli/farm/slurm_fields.h"

namespace cli {

namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool hasControl(std::string_view s) { return std::any_of(s.begin(), s.end(), isControl); }

// Longer values are cut short in messages: one line should say what is wrong.
constexpr std::size_t shownLength = 200;

}  // namespace

ValueProblem partitionProblem(std::string_view value) {
    if (isPartitionList(value)) return std::nullopt;
    return "not a partition name (letters, digits, _ . - and commas)";
}

ValueProblem timeLimitProblem(std::string_view value) {
    if (isTimeLimit(value)) return std::nullopt;
    return "not a time limit; expected minutes, MM:SS, HH:MM:SS, D-HH, D-HH:MM or D-HH:MM:SS, e.g. 2:00:00";
}

ValueProblem frameFormatProblem(std::string_view value) {
    if (value.empty() || value == "png" || value == "exr") return std::nullopt;
    return "not a format of frames a shard can write; expected png or exr";
}

ValueProblem scriptPathProblem(std::string_view path) {
    // A line break would end a line of the script, and with it the quoting.
    if (hasControl(path))
        return "a farm's job script cannot hold a path with a line break or another control character";
    if (path.empty() || path[0] != '/') return "not an absolute path";
    return std::nullopt;
}

ValueProblem sbatchPathProblem(std::string_view path) {
    if (ValueProblem problem = scriptPathProblem(path)) return problem;
    // sbatch reads " as a quote and \ as an escape on its own lines, and a
    // file name holding \ loses its patterns.
    if (path.find_first_of("\"\\") != std::string_view::npos)
        return "sbatch cannot read a path with \" or \\ in it on the job script's #SBATCH lines";
    return std::nullopt;
}

std::string sbatchFileName(std::string_view path) {
    std::string name;
    for (char c : path) name += c == '%' ? std::string("%%") : std::string(1, c);
    return name;
}

std::string shownValue(std::string_view value) {
    if (value.size() <= shownLength && !value.empty() && !hasControl(value)) return std::string(value);
    std::string shown = "\"";
    for (std::size_t i = 0; i < value.size() && i < shownLength; ++i) {
        const char c = value[i];
        if (c == '\n') shown += "\\n";
        else if (c == '\r') shown += "\\r";
        else if (c == '\t') shown += "\\t";
        else if (c == '"' || c == '\\') shown += std::string("\\") + c;
        else if (isControl(c)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            shown += escaped;
        } else shown += c;
    }
    return shown + (value.size() > shownLength ? "\"..." : "\"");
}

}  // namespace cli
