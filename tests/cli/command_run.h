// Runs the real knotwisp command in a folder and collects what it printed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace cli::testing {

struct CommandResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
    long peakKilobytes = 0;  // the largest resident size of the command or of any of its workers
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Starts the command in `folder` with its output going to files there
// (`capture` names them); returns its pid. `inChild` runs in the new process
// before the command starts (async-signal-safe calls only, e.g. setrlimit).
inline pid_t startCommand(const std::vector<std::string>& args, const std::string& folder, const std::string& capture,
                          const std::function<void()>& inChild = {}) {
    std::vector<std::string> all{KNOTWISP_COMMAND_PATH};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int out = open((capture + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((capture + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, 0), dup2(out, 1), dup2(err, 2);
        if (inChild) inChild();
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

inline CommandResult finishCommand(pid_t pid, const std::string& capture) {
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    CommandResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.peakKilobytes = usage.ru_maxrss;
    r.out = readFile(capture + ".out");
    r.err = readFile(capture + ".err");
    unlink((capture + ".out").c_str());
    unlink((capture + ".err").c_str());
    return r;
}

// `capture` is a path prefix outside `folder`, so the folder holds only what the command wrote.
inline CommandResult runCommand(const std::vector<std::string>& args, const std::string& folder,
                                const std::string& capture) {
    return finishCommand(startCommand(args, folder, capture), capture);
}

// A command started for a test, stopped by force if the test ends early.
class Started {
public:
    Started(const std::vector<std::string>& args, const std::string& folder, std::string capture)
        : capture_(std::move(capture)), pid_(startCommand(args, folder, capture_)) {}
    ~Started() {
        if (!finished_) kill(pid_, SIGKILL), finish();
    }
    pid_t pid() const { return pid_; }
    CommandResult finish() {
        finished_ = true;
        return finishCommand(pid_, capture_);
    }

private:
    std::string capture_;
    pid_t pid_;
    bool finished_ = false;
};

struct ProcessEntry {
    int pid = 0;
    int group = 0;  // its process group
};

// The processes whose parent is `parent` (orphans are handed to a subreaper).
inline std::vector<ProcessEntry> childProcessesOf(pid_t parent) {
    std::vector<ProcessEntry> children;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readFile(e.path().string() + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0, group = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &ppid, &group) == 3 && ppid == parent)
            children.push_back({std::stoi(pid), group});
    }
    return children;
}

inline std::vector<int> childrenOf(pid_t parent) {
    std::vector<int> pids;
    for (const ProcessEntry& child : childProcessesOf(parent)) pids.push_back(child.pid);
    return pids;
}

// The workers (or encoders) the commands this process ran left behind, once
// it is their subreaper (PR_SET_CHILD_SUBREAPER): each leads a process group
// of its own. A child in a group it does not lead was started by one of them
// (a sanitizer's leak check starts such a helper as a worker exits) and is
// handed here when that one is ended; it dies with it, so it is waited for,
// as a subreaper must, and not counted.
inline std::vector<int> processesLeftBehind() {
    std::vector<int> left;
    for (const ProcessEntry& child : childProcessesOf(getpid())) {
        if (child.group == child.pid) {
            left.push_back(child.pid);
            continue;
        }
        while (waitpid(child.pid, nullptr, __WALL) < 0 && errno == EINTR) {
        }
    }
    return left;
}

}  // namespace cli::testing
