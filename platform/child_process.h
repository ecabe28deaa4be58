// The one way the command starts a program beside itself: ffmpeg, sbatch and
// squeue, its own worker processes, the desktop's browser opener. Each child
// runs in a process group of its own, so the terminal's Ctrl-C is the
// command's to handle; it is ended, group and all, when the command is
// interrupted, when its owner goes, and when the command dies (even by
// SIGKILL), unless it is meant to outlive the command. The system counts
// that death by the thread that started the child: start children from a
// thread that outlives them.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/owned_fd.h"

namespace platform {

// The program's path on PATH, or nothing when it is not installed.
std::optional<std::string> findProgram(const std::string& name);

struct ChildOptions {
    bool input = false;   // write to its standard input through inputFd(); else it reads nothing
    bool output = false;  // read its standard output through outputFd(); else it goes nowhere
    enum class Errors {
        Kept,        // in an unnamed file, for errorTail()
        WithOutput,  // into the same pipe as its output
        Shared,      // this command's own standard error
    } errors = Errors::Kept;
    std::optional<std::vector<std::string>> environment;  // "NAME=value"s; else this command's
    std::string folder;     // its working folder; else this command's
    int niceness = 0;       // steps nicer than this command (a child that cannot be made nicer runs all the same)
    int stopSignal = SIGKILL;  // how it is ended
    // A program that hands its work on and goes (a browser opener): in a
    // session of its own, neither ended with the command nor by its owner.
    bool outlivesCommand = false;
};

// How a child ended.
struct ChildExit {
    int code = -1;   // its exit status, when it exited
    int signal = 0;  // the signal that ended it, or 0
    // Its exit status, or 128 + the signal that ended it.
    int status() const { return signal ? 128 + signal : code; }
};

class ChildProcess {
public:
    // Starts `argv` (argv[0] a path). Throws RenderFailure when it cannot
    // start, with the reason (a missing program, a folder it cannot enter).
    ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options);
    // Ends a child still running and waits for it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    int inputFd() const { return input_.get(); }
    int outputFd() const { return output_.get(); }
    void closeInput() { input_.reset(); }
    void closeOutput() { output_.reset(); }

    // Writes all of `size` bytes to its input; false once it has stopped reading.
    bool write(const void* data, std::size_t size);
    // Reads exactly `size` bytes of its output; false at its end.
    bool read(void* data, std::size_t size);
    // Its output, up to its end.
    std::string readOutput();

    // Ends it and its group at once (without waiting), so a write blocked on its input returns.
    void terminate();
    // Waits for it to end.
    ChildExit waitForExit();
    // The same, as an exit status (0 when it succeeded; -1 when already waited for).
    int wait();
    // Waits for it to end, unless the command is interrupted meanwhile: then
    // it is ended at once and Interrupted is thrown.
    int waitOrStop();
    // The last `lines` lines it wrote to standard error.
    std::string errorTail(int lines) const;

private:
    pid_t pid_ = -1;
    ChildOptions options_;
    OwnedFd input_;
    OwnedFd output_;
    OwnedFd errors_;  // an unnamed file holding its standard error
};

}  // namespace platform
