#include "platform/render_interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

namespace platform {

namespace {

volatile std::sig_atomic_t received = 0;
bool installed = false;
struct sigaction previousInt, previousTerm;

// Written by the handler, read by nobody: a poll sees it readable. Open for
// the process's life, as the handler may write it whenever a signal comes.
int wakePipe[2] = {-1, -1};

// The groups to stop, each a group and its signal in one word: lock-free
// slots, as the handler may read them while a thread adds or forgets one. A
// worker pool takes at most 1024 jobs, and a clip a few encoders more.
constexpr int slots = 1280;
std::atomic<std::uint64_t> stoppable[slots];

std::uint64_t entry(pid_t group, int signal) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(group)) << 8 | static_cast<std::uint8_t>(signal);
}

void stopAll() {
    for (const auto& slot : stoppable)
        if (const std::uint64_t e = slot.load()) ::kill(-static_cast<pid_t>(e >> 8), static_cast<int>(e & 0xff));
}

void onSignal(int signal) {
    const int saved = errno;
    if (!received) {
        received = signal;
        if (wakePipe[1] >= 0) {
            const char byte = 1;
            (void)!::write(wakePipe[1], &byte, 1);
        }
        stopAll();
    }
    errno = saved;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    char drained[16];
    while (wakePipe[0] >= 0 && ::read(wakePipe[0], drained, sizeof drained) > 0) {
    }
    received = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting poll() wakes up
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
    installed = true;
}

InterruptWatch::~InterruptWatch() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    installed = false;
}

bool InterruptWatch::interrupted() const { return received != 0; }
int InterruptWatch::signalNumber() const { return received; }

int interruptSignal() { return installed ? received : 0; }

int interruptWakeFd() { return wakePipe[0]; }

void stopOnInterrupt(pid_t group, int signal) {
    for (auto& slot : stoppable) {
        std::uint64_t none = 0;
        if (slot.compare_exchange_strong(none, entry(group, signal))) break;
    }
    // A signal that came before the group was listed finds it here.
    if (interruptSignal()) ::kill(-group, signal);
}

void forgetOnInterrupt(pid_t group) {
    for (auto& slot : stoppable) {
        const std::uint64_t e = slot.load();
        if (e != 0 && static_cast<pid_t>(e >> 8) == group) {
            std::uint64_t listed = e;
            if (slot.compare_exchange_strong(listed, 0)) return;
        }
    }
}

}  // namespace platform
