#include "cli/farm/slurm_client.h"

#include <optional>
#include <sstream>
#include <vector>

#include "cli/farm/slurm_fields.h"
#include "platform/child_process.h"
#include "platform/input_error.h"

namespace cli {

namespace {

struct Finished {
    int status = -1;
    std::string output;  // standard output
    std::string errors;  // the last lines of standard error
};

// Runs a client command to its end; nothing when it is not installed.
std::optional<Finished> runCapturing(std::vector<std::string> args) {
    const std::optional<std::string> program = platform::findProgram(args[0]);
    if (!program) return std::nullopt;
    args[0] = *program;
    platform::ChildOptions options;
    options.output = true;
    options.errors = platform::ChildOptions::Errors::Kept;
    platform::ChildProcess client(args, options);
    Finished done;
    done.output = client.readOutput();
    done.status = client.wait();
    done.errors = client.errorTail(5);
    return done;
}

std::string jobList(const std::vector<std::string>& jobs) {
    std::string list;
    for (const std::string& job : jobs) list += (list.empty() ? "" : ",") + job;
    return list;
}

// sbatch's lines as one line.
std::string oneLine(const std::string& output) {
    std::istringstream lines(output);
    std::string line, joined;
    while (std::getline(lines, line))
        if (!line.empty()) joined += (joined.empty() ? "" : "; ") + line;
    return joined.empty() ? "no message" : joined;
}

}  // namespace

std::string submitToSlurm(const std::string& script, const std::string& array) {
    std::vector<std::string> args{"sbatch", "--parsable"};
    if (!array.empty()) args.push_back("--array=" + array);
    args.push_back(script);
    const std::optional<Finished> ran = runCapturing(args);
    if (!ran)
        throw platform::RenderFailure("sbatch is not on this machine's PATH: submit from a machine with Slurm's client, "
                            "or give the script to sbatch yourself (--dry-run writes it without submitting)");
    const Finished& done = *ran;
    if (done.status != 0)
        throw platform::RenderFailure("sbatch refused " + script + " (exit status " + std::to_string(done.status) +
                            "): " + oneLine(done.errors + done.output));
    // With --parsable the job id comes alone on its line, the cluster's name after a ';'.
    std::istringstream lines(done.output);
    std::string line, id;
    while (std::getline(lines, line))
        if (const std::optional<std::string> lineId = parsableJobId(line)) id = *lineId;
    if (id.empty())
        throw platform::RenderFailure("sbatch gave no job id for " + script + ": " + oneLine(done.errors + done.output));
    return id;
}

std::vector<std::string> activeTasks(const std::vector<std::string>& jobs) {
    std::vector<std::string> tasks;
    if (jobs.empty()) return tasks;
    // One line per task (-r), pending ones included, only their ids.
    const std::optional<Finished> ran =
        runCapturing({"squeue", "--noheader", "--array", "--format=%i", "--jobs=" + jobList(jobs)});
    if (!ran || ran->status != 0) return tasks;
    std::istringstream lines(ran->output);
    for (std::string line; std::getline(lines, line);)
        if (isTaskId(line)) tasks.push_back(line);
    return tasks;
}

namespace {

// Each task's latest line, by task number: the jobs in the order they were
// submitted, so a rerun's task stands for its shard.
std::optional<SchedulerStates> statesFrom(const std::string& source, const Finished& done,
                                          const std::vector<std::string>& jobs) {
    if (done.status != 0) return std::nullopt;
    std::vector<TaskLine> lines;
    std::istringstream in(done.output);
    for (std::string line; std::getline(in, line);)
        if (std::optional<TaskLine> parsed = parseTaskLine(line)) lines.push_back(std::move(*parsed));
    if (lines.empty()) return std::nullopt;
    SchedulerStates states{source, {}};
    for (const std::string& job : jobs)
        for (const TaskLine& line : lines)
            if (line.job == job)
                for (long task : line.tasks) states.tasks[task] = ShardTask{line.job, line.state, line.word};
    return states;
}

}  // namespace

std::optional<SchedulerStates> schedulerStates(const std::vector<std::string>& jobs) {
    if (jobs.empty()) return std::nullopt;
    const std::string list = jobList(jobs);
    // The accounting keeps every job; without it, squeue still lists finished
    // jobs for a while (the cluster's MinJobAge).
    if (const std::optional<Finished> sacct = runCapturing(
            {"sacct", "--noheader", "--parsable2", "--allocations", "--format=JobID,State", "--jobs=" + list}))
        if (std::optional<SchedulerStates> states = statesFrom("sacct", *sacct, jobs)) return states;
    if (const std::optional<Finished> squeue = runCapturing(
            {"squeue", "--noheader", "--array", "--states=all", "--format=%i|%T", "--jobs=" + list}))
        if (std::optional<SchedulerStates> states = statesFrom("squeue", *squeue, jobs)) return states;
    return std::nullopt;
}

}  // namespace cli
