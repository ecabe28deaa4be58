#include "cli/worker_main.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cli/frame_renderer.h"
#include "cli/command_errors.h"
#include "cli/worker_protocol.h"

namespace cli {

namespace {

// The reports go to the original standard output; anything else printed in
// this process (by the module, say) goes to standard error instead, so it
// cannot garble them.
class ReportChannel {
public:
    ReportChannel() : file_(fdopen(dup(STDOUT_FILENO), "w")) { dup2(STDERR_FILENO, STDOUT_FILENO); }
    ~ReportChannel() {
        if (file_) std::fclose(file_);
    }
    bool send(const std::string& line) {
        return file_ && std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0;
    }

private:
    std::FILE* file_;
};

// Reports the error being handled and returns the exit status it maps to.
int failed(ReportChannel& channel) {
    WorkerReport report;
    report.failed = failureOf(std::current_exception());
    channel.send(reportLine(report));
    return report.failed->status;
}

}  // namespace

int runWorker() {
    ReportChannel channel;
    std::string line;
    if (!std::getline(std::cin, line)) return 0;

    std::unique_ptr<FrameRenderer> renderer;
    try {
        renderer = std::make_unique<FrameRenderer>(RenderJob::fromJson(Json::parse(line)));
    } catch (...) {
        return failed(channel);
    }

    while (std::getline(std::cin, line)) {
        WorkerReport report;
        try {
            report.done = std::stol(line);
            renderer->render(report.done);
        } catch (...) {
            return failed(channel);
        }
        if (!channel.send(reportLine(report))) return exitFailed;
    }
    return exitDone;
}

}  // namespace cli
