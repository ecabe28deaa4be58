#include "frames/worker_main.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "frames/frame_renderer.h"
#include "frames/renderer_loading.h"
#include "platform/command_errors.h"
#include "frames/worker_protocol.h"
#include "scene/scene_json.h"

namespace frames {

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

// Lines of standard input, read in large blocks: the job's line carries the
// whole scene, which std::cin, kept in step with C's stdio, would take a
// character at a time.
class LineReader {
public:
    // The next line without its newline; false at the end of the input.
    bool next(std::string& line) {
        for (;;) {
            const std::size_t end = pending_.find('\n', scanned_);
            if (end != std::string::npos) {
                line.assign(pending_, 0, end);
                pending_.erase(0, end + 1);
                scanned_ = 0;
                return true;
            }
            scanned_ = pending_.size();
            char block[64 * 1024];
            const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // The end: a last line without its newline still counts.
                if (pending_.empty()) return false;
                line.swap(pending_);
                pending_.clear();
                scanned_ = 0;
                return true;
            }
            pending_.append(block, static_cast<std::size_t>(n));
        }
    }

private:
    std::string pending_;    // read but not yet returned
    std::size_t scanned_ = 0;  // bytes of pending_ known to hold no newline
};

// Reports the error being handled and returns the exit status it maps to.
int failed(ReportChannel& channel) {
    WorkerReport report;
    report.failed = platform::failureOf(std::current_exception());
    channel.send(reportLine(report));
    return report.failed->status;
}

}  // namespace

int runWorker() {
    ReportChannel channel;
    LineReader input;
    std::string line;
    if (!input.next(line)) return 0;

    std::unique_ptr<FrameRenderer> renderer;
    try {
        // The scene comes first, read here while the command still checks it.
        RenderJob job = RenderJob::fromSceneJson(scene::parseJson(line, "the render job"));
        scene::Scene scene = job.scene();
        if (!input.next(line)) return 0;  // the command ended without a render
        job.takeSettings(scene::parseJson(line, "the render job's settings"));
        renderer = loadRenderer(job, std::move(scene));
    } catch (...) {
        return failed(channel);
    }
    WorkerReport ready;
    ready.ready = true;
    if (!channel.send(reportLine(ready))) return platform::exitFailed;

    while (input.next(line)) {
        WorkerReport report;
        try {
            report.done = std::stol(line);
            renderer->render(report.done);
        } catch (...) {
            return failed(channel);
        }
        if (!channel.send(reportLine(report))) return platform::exitFailed;
    }
    return platform::exitDone;
}

}  // namespace frames
