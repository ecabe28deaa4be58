// What a farm's job script can hold. Every value on its lines passes one of
// these rules before the script writer puts it there, whether it came from an
// option, back from the manifest in the shared folder, or from the machine
// (the absolute paths): anyone who can write that folder or name a working
// directory could otherwise put a line of their own into a script that
// someone else submits. Each rule returns what is wrong with a value, nothing
// when it may be written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

using ValueProblem = std::optional<std::string>;

ValueProblem partitionProblem(std::string_view value);
ValueProblem timeLimitProblem(std::string_view value);

// "png", "exr", or empty (by depth): the formats of frames a shard can write.
ValueProblem frameFormatProblem(std::string_view value);

// An absolute path for the script's body (shell-quoted there) and its comments.
ValueProblem scriptPathProblem(std::string_view path);

// An absolute path that is also written on an #SBATCH line, which sbatch reads
// itself: no shell quoting there, and '%' is its file name pattern.
ValueProblem sbatchPathProblem(std::string_view path);

// `path` as an #SBATCH file name names it: each '%' doubled.
std::string sbatchFileName(std::string_view path);

// A value as a message shows it on one line: as it is when printable and
// short, else quoted with its control characters escaped, and cut short.
std::string shownValue(std::string_view value);

}  // namespace cli
