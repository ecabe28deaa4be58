// Notices SIGINT and SIGTERM while a render runs, so the command can stop its
// workers and sweep unfinished frames instead of dying mid-write. The child
// processes it has started are ended the moment the signal arrives, so that
// none (an ffmpeg above all) goes on working for a command that has stopped.
#pragma once

#include <sys/types.h>

namespace platform {

class InterruptWatch {
public:
    InterruptWatch();   // installs the handlers
    ~InterruptWatch();  // restores the previous ones
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    bool interrupted() const;
    // The signal that arrived first (0 for none): the exit status is 128 + it.
    int signalNumber() const;
};

// The signal a watch has received (0 for none, or when no watch is installed).
int interruptSignal();

// A descriptor that becomes readable once a signal has arrived, for a wait
// that polls (it stays readable until the next watch is installed); -1
// where none could be made.
int interruptWakeFd();

// The process group `group` gets `signal` as soon as an interrupt arrives (at
// once, when one has already), until it is forgotten. Kept for a bounded
// number of groups; beyond them the owner's own wait still ends the group.
void stopOnInterrupt(pid_t group, int signal);
void forgetOnInterrupt(pid_t group);

// Thrown out of a render loop once a signal has arrived.
struct Interrupted {};

}  // namespace platform
