// A program the command runs beside itself (ffmpeg): its standard input and
// output on pipes, its standard error kept aside so a failure can quote it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The program's path on PATH, or nothing when it is not installed.
std::optional<std::string> findProgram(const std::string& name);

class ChildProcess {
public:
    struct Pipes {
        bool input = false;   // write to its standard input through inputFd()
        bool output = false;  // read its standard output through outputFd()
    };
    // Starts `argv` (argv[0] a path). Throws RenderFailure when it cannot start.
    ChildProcess(const std::vector<std::string>& argv, Pipes pipes);
    // Kills a child still running and waits for it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int inputFd() const { return input_; }
    int outputFd() const { return output_; }
    void closeInput();

    // Writes all of `size` bytes to its input; false once it has stopped reading.
    bool write(const void* data, std::size_t size);
    // Reads exactly `size` bytes of its output; false at its end.
    bool read(void* data, std::size_t size);

    // Ends it at once (without waiting), so a write blocked on its input returns.
    void terminate();
    // Waits for it to end: its exit status, or 128 + the signal that ended it.
    int wait();
    // The last `lines` lines it wrote to standard error.
    std::string errorTail(int lines) const;

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;  // an unnamed file holding its standard error
};

}  // namespace platform
