#include "cli/farm/slurm_client.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/input_error.h"
#include "cli/farm/slurm_fields.h"

extern char** environ;

namespace cli {

namespace {

struct Finished {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs a client command; nothing when it is not installed.
std::optional<Finished> runCapturing(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw platform::RenderFailure("cannot start " + args[0] + ": " + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        if (spawned == ENOENT) return std::nullopt;
        throw platform::RenderFailure("cannot start " + args[0] + ": " + std::strerror(spawned));
    }
    Finished done;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    done.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return done;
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
                            "): " + oneLine(done.output));
    // With --parsable the job id comes alone on its line, the cluster's name after a ';'.
    std::istringstream lines(done.output);
    std::string line, id;
    while (std::getline(lines, line))
        if (const std::optional<std::string> lineId = parsableJobId(line)) id = *lineId;
    if (id.empty()) throw platform::RenderFailure("sbatch gave no job id for " + script + ": " + oneLine(done.output));
    return id;
}

std::vector<std::string> activeTasks(const std::vector<std::string>& jobs) {
    std::vector<std::string> tasks;
    if (jobs.empty()) return tasks;
    std::string list;
    for (const std::string& job : jobs) list += (list.empty() ? "" : ",") + job;
    // One line per task (-r), pending ones included, only their ids.
    const std::optional<Finished> ran =
        runCapturing({"squeue", "--noheader", "--array", "--format=%i", "--jobs=" + list});
    if (!ran || ran->status != 0) return tasks;
    std::istringstream lines(ran->output);
    for (std::string line; std::getline(lines, line);)
        if (isTaskId(line)) tasks.push_back(line);
    return tasks;
}

}  // namespace cli
