#include "cli/worker_main.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "cli/frame_renderer.h"
#include "cli/input_error.h"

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
    bool send(const Json& report) {
        const std::string line = report.dump() + "\n";
        return file_ && std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0;
    }

private:
    std::FILE* file_;
};

int failed(ReportChannel& channel, const std::string& message, int status) {
    channel.send(Json{{"failed", message}, {"status", status}});
    return status;
}

}  // namespace

int runWorker() {
    ReportChannel channel;
    std::string line;
    if (!std::getline(std::cin, line)) return 0;

    std::unique_ptr<FrameRenderer> renderer;
    try {
        renderer = std::make_unique<FrameRenderer>(RenderJob::fromJson(Json::parse(line)));
    } catch (const InputError& e) {
        return failed(channel, e.what(), 2);
    } catch (const emulator::ModuleError& e) {
        return failed(channel, e.what(), 2);
    } catch (const std::exception& e) {
        return failed(channel, e.what(), 1);
    }

    while (std::getline(std::cin, line)) {
        long frame = 0;
        try {
            frame = std::stol(line);
            renderer->render(frame);
        } catch (const std::exception& e) {
            return failed(channel, e.what(), 1);
        }
        if (!channel.send(Json{{"done", frame}})) return 1;
    }
    return 0;
}

}  // namespace cli
