#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fd_writes.h"
#include "platform/input_error.h"
#include "platform/render_interrupt.h"

extern char** environ;

namespace platform {

std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        std::size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > at ? dirs.substr(at, end - at) : ".";
        const std::string candidate = dir + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return std::nullopt;
}

namespace {

std::vector<char*> pointersTo(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// What the new process did before exec, for the parent's message.
enum class Stage : int { Folder, Streams, Exec };

struct StartFailure {
    Stage stage;
    int error;
};

// In the child, between fork and exec: async-signal-safe calls only. Returns
// only when it failed, with what failed.
StartFailure prepareAndExec(const ChildOptions& o, pid_t parent, int nice, char* const* argv, char* const* envp,
                            int in, int out, int err) {
    // Signals the command handles or ignores are the program's own again.
    for (int s : {SIGINT, SIGTERM, SIGPIPE, SIGQUIT, SIGHUP}) ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (o.outlivesCommand) {
        ::setsid();
    } else {
        ::setpgid(0, 0);
        // Dies with the command, however the command ends; a command that
        // died before this line is no longer the parent.
        ::prctl(PR_SET_PDEATHSIG, o.stopSignal);
        if (::getppid() != parent) ::_exit(127);
    }
    // Before exec, so that every thread it starts inherits it.
    if (o.niceness > 0) ::setpriority(PRIO_PROCESS, 0, nice);
    if (!o.folder.empty() && ::chdir(o.folder.c_str()) != 0) return {Stage::Folder, errno};
    if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 || (err >= 0 && ::dup2(err, STDERR_FILENO) < 0))
        return {Stage::Streams, errno};
#ifdef SYS_close_range
    // Descriptors a library opened without close-on-exec stay with the command.
    ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
#endif
    ::execve(argv[0], argv, envp);
    return {Stage::Exec, errno};
}

int pidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) : options_(options) {
    const auto fail = [&](const std::string& what, int reason) {
        throw RenderFailure("cannot start " + argv.front() + ": " + what + std::strerror(reason));
    };
    OwnedFd nullIn(::open("/dev/null", O_RDONLY | O_CLOEXEC)), nullOut(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!nullIn || !nullOut) fail("/dev/null: ", errno);
    Pipe in, out, report;
    if (options.input && !openPipe(in)) fail("a pipe: ", errno);
    if (options.output && !openPipe(out)) fail("a pipe: ", errno);
    if (!openPipe(report)) fail("a pipe: ", errno);
    if (options.errors == ChildOptions::Errors::Kept) {
        errors_.reset(::memfd_create("child-stderr", MFD_CLOEXEC));
        if (!errors_) fail("a file for its messages: ", errno);
    }
    const int childIn = options.input ? in.read.get() : nullIn.get();
    const int childOut = options.output ? out.write.get() : nullOut.get();
    int childErr = -1;  // Shared: left as it is
    if (options.errors == ChildOptions::Errors::Kept) childErr = errors_.get();
    if (options.errors == ChildOptions::Errors::WithOutput) childErr = childOut;

    std::vector<std::string> environment;
    if (options.environment) environment = *options.environment;
    const std::vector<char*> args = pointersTo(argv);
    const std::vector<char*> env = options.environment ? pointersTo(environment) : std::vector<char*>{};
    const pid_t parent = ::getpid();
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    const int nice = errno == 0 ? std::min(own + options.niceness, 19) : own;

    const pid_t pid = ::fork();
    if (pid < 0) fail("", errno);
    if (pid == 0) {
        const StartFailure failed = prepareAndExec(options, parent, nice, args.data(),
                                                   options.environment ? env.data() : environ, childIn, childOut, childErr);
        (void)!::write(report.write.get(), &failed, sizeof failed);
        ::_exit(127);
    }
    pid_ = pid;
    if (!options.outlivesCommand) {
        // Also set here, so that the group exists before anyone signals it.
        ::setpgid(pid, pid);
        stopOnInterrupt(pid, options.stopSignal);
    }
    report.write.reset();
    in.read.reset();
    out.write.reset();
    input_ = std::move(in.write);
    output_ = std::move(out.read);

    StartFailure failed{};
    ssize_t n;
    while ((n = ::read(report.read.get(), &failed, sizeof failed)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof failed)) {
        wait();
        const char* what = failed.stage == Stage::Folder ? "its folder " : failed.stage == Stage::Streams ? "its streams: " : "";
        fail(failed.stage == Stage::Folder ? std::string(what) + options.folder + ": " : what, failed.error);
    }
}

ChildProcess::~ChildProcess() {
    input_.reset();
    output_.reset();
    if (pid_ <= 0) return;
    if (options_.outlivesCommand) {
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) return;  // still handing on: the system reaps it later
        pid_ = -1;
        return;
    }
    terminate();
    waitForExit();
}

bool ChildProcess::write(const void* data, std::size_t size) { return writeAll(input_.get(), data, size); }

bool ChildProcess::read(void* data, std::size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(output_.get(), bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n, size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string ChildProcess::readOutput() {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(output_.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

void ChildProcess::terminate() {
    if (pid_ <= 0) return;
    if (::kill(-pid_, options_.stopSignal) != 0) ::kill(pid_, options_.stopSignal);
}

ChildExit ChildProcess::waitForExit() {
    if (pid_ <= 0) return {};
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Forgotten only now: until it is reaped its id names no other process.
    forgetOnInterrupt(pid_);
    pid_ = -1;
    if (WIFSIGNALED(status)) return {-1, WTERMSIG(status)};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0};
}

int ChildProcess::wait() {
    if (pid_ <= 0) return -1;
    return waitForExit().status();
}

int ChildProcess::waitOrStop() {
    if (pid_ <= 0) return -1;
    const OwnedFd exited(pidFd(pid_));
    for (;;) {
        if (interruptSignal()) {
            terminate();
            waitForExit();
            throw Interrupted{};
        }
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
            return wait();
        // Its end or the signal wakes the poll; without a pidfd, a look every 20 ms.
        pollfd fds[2] = {{exited.get(), POLLIN, 0}, {interruptWakeFd(), POLLIN, 0}};
        ::poll(fds, 2, exited ? 1000 : 20);
    }
}

std::string ChildProcess::errorTail(int lines) const {
    if (!errors_) return "";
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(errors_.get(), buffer, sizeof buffer, at);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
        if (text.size() > (1u << 20)) text.erase(0, text.size() - (1u << 16));
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::size_t start = text.size();
    for (int i = 0; i < lines; ++i) {
        const std::size_t newline = start == 0 ? std::string::npos : text.rfind('\n', start - 1);
        if (newline == std::string::npos) return text;
        start = newline;
    }
    return text.substr(start + 1);
}

}  // namespace platform
