// How every subcommand ends on an error: one message on standard error and the
// exit status that says whose fault it was. The same map serves the worker
// processes of a render, which report a failure as its status and message.
#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace platform {

// The exit statuses; an interrupted render ends with 128 + the signal.
enum ExitStatus : int {
    exitDone = 0,
    exitFailed = 1,    // the effect, the host, the machine (memory, files)
    exitBadInput = 2,  // a scene, an option, an output folder, a module that does not load
};

// What the command prints for an error, and the status it exits with.
struct Failure {
    int status = exitFailed;
    std::string message;
};

// The one map from an error to its failure.
Failure failureOf(const std::exception_ptr& error);

// A failure that already has its status: one a worker process reported.
class ReportedFailure : public std::runtime_error {
public:
    explicit ReportedFailure(const Failure& failure) : std::runtime_error(failure.message), status_(failure.status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Runs `command`; any error it throws is printed and becomes the exit status.
int reportingErrors(const std::function<int()>& command);

}  // namespace platform
