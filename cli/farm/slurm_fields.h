// The small grammars of Slurm's words: the values a job script may carry
// (partition names, time limits) and the lines its client commands print
// (`sbatch --parsable`'s job id, squeue's task ids).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// "render" or "render,gpu": names of letters, digits, '_', '.' and '-', joined by commas.
bool isPartitionList(std::string_view value);

// Minutes, MM:SS, HH:MM:SS, D-HH, D-HH:MM or D-HH:MM:SS: one to three groups
// of digits joined by ':', after an optional day count and '-'.
bool isTimeLimit(std::string_view value);

// The job id of a line of `sbatch --parsable`: "4242", or "4242;cluster" with
// the cluster's name after the ';'. Nothing for any other line.
std::optional<std::string> parsableJobId(std::string_view line);

// A job id as the manifest keeps it: the digits of a parsable job id.
bool isJobId(std::string_view value);

// A task id as squeue prints one: "42" for a job, "42_3" for a task of an array.
bool isTaskId(std::string_view line);

// What the scheduler says of a task, in the four states a farm tells apart.
enum class TaskState { Pending, Running, Complete, Failed };

// The state of a job's state word ("PENDING", "CANCELLED", "OUT_OF_MEMORY"...);
// nothing for a word Slurm does not give.
std::optional<TaskState> taskStateOf(std::string_view word);

struct TaskLine {
    std::string job;
    std::vector<long> tasks;  // the array's task numbers the line is about
    TaskState state;
    std::string word;         // Slurm's own word for it
};

// A line of `sacct --format=JobID,State` or `squeue --format=%i|%T`, both
// parsable with '|' between the fields: "42_3|COMPLETED", "42_3|CANCELLED by
// 0", or pending tasks together, "42_[4-7,9%2]|PENDING". Nothing for any
// other line (a job step "42_3.batch", a heading, a message).
std::optional<TaskLine> parseTaskLine(std::string_view line);

}  // namespace cli
