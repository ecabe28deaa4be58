// Notices SIGINT and SIGTERM while a render runs, so the command can stop its
// workers and sweep unfinished frames instead of dying mid-write.
#pragma once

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

// Thrown out of a render loop once a signal has arrived.
struct Interrupted {};

}  // namespace platform
