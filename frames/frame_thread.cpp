#include "frames/frame_thread.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>

#include "frames/first_frame_memory.h"
#include "platform/command_errors.h"
#include "platform/render_interrupt.h"
#include "platform/unfinished_file.h"

namespace frames {

namespace {

// Set by the thread that ends the process, read by the handler on the frame
// thread: lock-free, so safe in a handler and ordered across threads.
std::atomic<int> abandonStatus{1};

// Runs on the frame thread, stopped wherever it was: the file it may be
// half-way through goes before the process does, and nothing after.
void onAbandon(int) {
    platform::removeUnfinishedFile();
    ::_exit(abandonStatus.load());
}

// The signal the frame thread is ended with; one of the application's own.
int abandonSignal() { return SIGRTMIN; }

void installAbandonHandler() {
    struct sigaction action {};
    action.sa_handler = onAbandon;
    sigemptyset(&action.sa_mask);
    sigaction(abandonSignal(), &action, nullptr);
}

void notify(int fd) {
    const std::uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
}

}  // namespace

FrameThread::FrameThread(Load load) : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Set up before the thread exists, so that it shares the one heap.
    keepFrameBlocksInHeap();
    installAbandonHandler();
    thread_ = std::thread([this, load = std::move(load)] { run(load); });
}

FrameThread::~FrameThread() { end(platform::exitFailed); }

void FrameThread::run(const Load& load) {
    std::unique_ptr<FrameRenderer> renderer;
    std::exception_ptr error;
    try {
        renderer = load();
    } catch (...) {
        error = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        loaded_ = true;
        busy_ = false;
        error_ = error;
        renderer_ = std::move(renderer);
    }
    notify(wake_.get());
    if (error) return;
    for (;;) {
        long frame = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            frame = queue_.front();
            queue_.pop_front();
            busy_ = true;
        }
        try {
            renderer_->render(frame);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            busy_ = false;
            if (error)
                error_ = error;
            else
                finished_.push_back(frame);
        }
        notify(wake_.get());
        if (error) return;
    }
}

void FrameThread::waitForReport() {
    // The signal may have gone to any thread: its descriptor wakes this one.
    pollfd fds[2] = {{wake_.get(), POLLIN, 0}, {platform::interruptWakeFd(), POLLIN, 0}};
    ::poll(fds, fds[1].fd >= 0 ? 2 : 1, 100);
    std::uint64_t count;
    while (::read(wake_.get(), &count, sizeof count) > 0) {
    }
}

bool FrameThread::waitLoaded(const std::function<bool()>& interrupted) {
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (loaded_) {
                if (error_) std::rethrow_exception(error_);
                return true;
            }
        }
        if (interrupted()) return false;
        waitForReport();
    }
}

void FrameThread::render(const std::vector<long>& frames, const std::function<void(long)>& done,
                         const std::function<bool()>& interrupted, const std::function<void()>& tick) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        queue_.insert(queue_.end(), frames.begin(), frames.end());
    }
    queued_.notify_one();
    std::size_t remaining = frames.size();
    while (remaining > 0) {
        if (interrupted()) throw platform::Interrupted{};
        waitForReport();
        tick();
        std::vector<long> finished;
        std::exception_ptr error;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            finished.swap(finished_);
            error = error_;
        }
        for (long frame : finished) {
            done(frame);
            --remaining;
        }
        if (error) std::rethrow_exception(error);
    }
}

void FrameThread::end(int status) {
    if (ended_) return;
    ended_ = true;
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    if (!busy_) {
        lock.unlock();
        queued_.notify_one();
        thread_.join();
        return;
    }
    // Held from here on: the thread cannot leave its frame, and so cannot end,
    // before the signal reaches it.
    abandon(status);
}

void FrameThread::abandon(int status) {
    // Only the command's own streams: a frame file's stream may be locked by
    // the thread, in the middle of its write.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    abandonStatus.store(status);
    ::pthread_kill(thread_.native_handle(), abandonSignal());
    // A thread the system holds up (a write to a stalled disk) cannot take
    // the signal at once; the process ends without it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::_exit(status);
}

}  // namespace frames
