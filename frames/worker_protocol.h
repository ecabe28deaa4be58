// What a worker process tells the command, one line of JSON per report:
// {"ready": true} once it has loaded its job and waits for frames, {"done": F}
// once frame F is written, or {"failed": {"status": S, "message": M}} with the
// exit status and message of its error, after which it stops.
#pragma once

#include <optional>
#include <string>

#include "platform/command_errors.h"

namespace frames {

struct WorkerReport {
    bool ready = false;             // loaded its job: it takes frames from now on
    long done = -1;                 // the frame written, when it did not fail
    std::optional<platform::Failure> failed;
};

// The report as one line, newline included.
std::string reportLine(const WorkerReport& report);

// Throws RenderFailure for a line that is not a report.
WorkerReport parseReport(const std::string& line);

}  // namespace frames
