#include "frames/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/fd_writes.h"
#include "platform/input_error.h"
#include "frames/worker_protocol.h"
#include "platform/render_interrupt.h"
#include "frames/worker_environment.h"

extern char** environ;

namespace frames {

namespace {

constexpr std::size_t maxPipeBytes = 1 << 20;  // the usual fs.pipe-max-size

// A worker that goes away must not take the command with it.
struct IgnoreSigpipe {
    IgnoreSigpipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
    }
    ~IgnoreSigpipe() { sigaction(SIGPIPE, &previous, nullptr); }
    struct sigaction previous;
};

}  // namespace

WorkerPool::WorkerPool(const RenderJob& job, int count, const std::string& self, int niceness)
    : WorkerPool(count, self, niceness) {
    assign(job);
}

WorkerPool::WorkerPool(int count, const std::string& self, int niceness)
    : self_(self), niceness_(niceness), workers_(count) {
    setEnvironment(count);
    for (Worker& w : workers_) start(w);
}

void WorkerPool::setEnvironment(int count) { environment_ = workerEnvironment(environ, count); }

void WorkerPool::resize(int count) {
    if (assigned_) throw std::logic_error("a worker pool is resized before it is given its job");
    if (workerEnvironment(environ, count) != environment_) {
        stop();
        workers_.clear();
        setEnvironment(count);
    }
    while (workers_.size() > static_cast<std::size_t>(count)) {
        end(workers_.back());
        workers_.pop_back();
    }
    while (workers_.size() < static_cast<std::size_t>(count)) {
        workers_.emplace_back();
        start(workers_.back());
    }
}

std::vector<pid_t> WorkerPool::pids() const {
    std::vector<pid_t> out;
    for (const Worker& w : workers_) out.push_back(w.process ? w.process->pid() : -1);
    return out;
}

void WorkerPool::sendScene(const RenderJob& job) {
    if (assigned_) throw std::logic_error("a worker pool is sent its scene before its job");
    IgnoreSigpipe ignoreSigpipe;
    const std::string line = job.sceneJson().dump() + "\n";
    // A pipe that holds the scene and the settings after it lets the command go
    // on while the worker is still starting; the kernel caps the size, and a
    // longer line just waits.
    const int room = static_cast<int>(std::min<std::size_t>(line.size() + 4096, maxPipeBytes));
    for (Worker& w : workers_) {
        if (w.hasScene) continue;
        ::fcntl(w.process->inputFd(), F_SETPIPE_SZ, room);
        send(w, line);
        w.hasScene = true;
    }
}

void WorkerPool::assign(const RenderJob& job) {
    if (assigned_) throw std::logic_error("a worker pool is given its job once");
    sendScene(job);
    IgnoreSigpipe ignoreSigpipe;
    const std::string line = job.settingsJson().dump() + "\n";
    for (Worker& w : workers_) send(w, line);
    assigned_ = true;
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::start(Worker& worker) {
    platform::ChildOptions options;
    options.input = true;
    options.output = true;
    options.errors = platform::ChildOptions::Errors::Shared;
    options.environment = environment_;
    options.niceness = niceness_;
    // A worker ends its frame's temporary file on SIGTERM's default: the sweep takes it.
    options.stopSignal = SIGTERM;
    worker.process = std::make_unique<platform::ChildProcess>(std::vector<std::string>{self_, workerCommandName}, options);
    worker.fromWorker = worker.process->outputFd();
}

void WorkerPool::send(Worker& worker, const std::string& line) {
    // A worker that has gone fails the write; its output's end tells why.
    if (worker.process) platform::writeAll(worker.process->inputFd(), line.data(), line.size());
}

void WorkerPool::closeInput(Worker& worker) {
    if (worker.process) worker.process->closeInput();
}

WorkerPool::Exit WorkerPool::reap(Worker& worker) {
    Exit exit;
    if (worker.process) static_cast<platform::ChildExit&>(exit) = worker.process->waitForExit();
    worker.process.reset();
    worker.fromWorker = -1;
    return exit;
}

std::string WorkerPool::Exit::describe(const std::string& when, std::size_t workers) const {
    const std::string worker = "a worker process ";
    // The system's out-of-memory killer ends a process with SIGKILL, and
    // nothing else here sends it.
    if (signal == SIGKILL)
        return worker + "was killed (SIGKILL) " + when + ", most likely by the system because memory ran out" +
               (workers > 1 ? "; fewer --jobs need less" : "");
    if (signal != 0)
        return worker + "was killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ") " + when;
    if (code == 127) return worker + "could not be started";
    return worker + "stopped with exit status " + std::to_string(code) + " " + when;
}

void WorkerPool::render(const std::vector<long>& frames, const std::function<void(long)>& done,
                        const std::function<bool()>& interrupted, const std::function<void()>& tick,
                        const HandOutLimit* limit) {
    IgnoreSigpipe ignoreSigpipe;
    std::deque<long> queue(frames.begin(), frames.end());
    std::size_t handedOut = 0;
    // Gives an idle worker its next frame, if the limit lets it; tells it to
    // finish when none is left.
    auto handOut = [&](Worker& w) {
        if (queue.empty()) {
            w.frame = -1;
            closeInput(w);  // no more work: it finishes and exits
            return;
        }
        if (limit && handedOut >= limit->allowed()) {
            w.frame = -1;  // waits for the consumer to take a frame
            return;
        }
        w.frame = queue.front();
        queue.pop_front();
        ++handedOut;
        send(w, std::to_string(w.frame) + "\n");
    };
    if (!assigned_) throw std::logic_error("a worker pool renders only once it has its job");

    std::size_t remaining = frames.size();
    while (remaining > 0) {
        if (interrupted()) throw platform::Interrupted{};
        std::vector<pollfd> fds;
        std::vector<Worker*> polled;
        for (Worker& w : workers_)
            if (w.fromWorker >= 0) fds.push_back({w.fromWorker, POLLIN, 0}), polled.push_back(&w);
        if (fds.empty()) throw platform::RenderFailure("every worker process stopped before the render was done");
        const bool limited = limit && limit->wakeFd >= 0;
        if (limited) fds.push_back({limit->wakeFd, POLLIN, 0});
        const int ready = ::poll(fds.data(), fds.size(), 100);
        tick();
        if (limit) {
            if (limited && (fds.back().revents & POLLIN)) {
                std::uint64_t count;
                while (::read(limit->wakeFd, &count, sizeof count) > 0) {
                }
            }
            for (Worker& w : workers_)
                if (w.ready && w.frame < 0 && w.fromWorker >= 0 && !queue.empty()) handOut(w);
        }
        if (ready <= 0) continue;  // a signal or the timeout: checked at the top

        for (std::size_t i = 0; i < polled.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = *polled[i];
            char buffer[4096];
            const ssize_t n = ::read(w.fromWorker, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // A worker the interrupt ended has not failed.
                if (interrupted()) throw platform::Interrupted{};
                w.fromWorker = -1;
                if (!w.ready) throw platform::RenderFailure(reap(w).describe("while loading the scene", workers_.size()));
                if (w.frame < 0) continue;
                const std::string when = "while rendering frame " + std::to_string(w.frame);
                throw platform::RenderFailure(reap(w).describe(when, workers_.size()));
            }
            w.pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = w.pending.find('\n')) != std::string::npos;) {
                const std::string line = w.pending.substr(0, end);
                w.pending.erase(0, end + 1);
                const WorkerReport report = parseReport(line);
                if (report.failed) throw platform::ReportedFailure(*report.failed);
                if (report.ready) {
                    if (w.ready) throw platform::RenderFailure("a worker process said twice that it was ready");
                    w.ready = true;
                    handOut(w);
                    continue;
                }
                if (report.done != w.frame)
                    throw platform::RenderFailure("a worker process reported frame " + std::to_string(report.done) +
                                        " while rendering frame " + std::to_string(w.frame));
                done(w.frame);
                --remaining;
                handOut(w);
            }
        }
    }

    for (Worker& w : workers_) {
        closeInput(w);
        // One still loading its job would only load it for nothing.
        if (!w.ready && w.process) w.process->terminate();
    }
    for (Worker& w : workers_) {
        if (!w.process) continue;
        const bool stopped = !w.ready;
        const Exit exit = reap(w);
        if (interrupted()) throw platform::Interrupted{};  // the interrupt ended it
        if (!stopped && !exit.clean()) throw platform::RenderFailure(exit.describe("after its last frame", workers_.size()));
    }
}

void WorkerPool::end(Worker& worker) {
    closeInput(worker);
    if (worker.process) worker.process->terminate();
    reap(worker);
}

void WorkerPool::stop() {
    // Every worker is told first, so that they end side by side.
    for (Worker& w : workers_) {
        closeInput(w);
        if (w.process) w.process->terminate();
    }
    for (Worker& w : workers_) end(w);
}

}  // namespace frames
