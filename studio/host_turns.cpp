/*
 * A busy flag and a counter of frame requests, both under one mutex, decide who gets the host;
 * destroying a granted Turn clears the flag and wakes the waiters.
 */
#include "studio/host_turns.h"

namespace studio {

HostTurns::Turn HostTurns::forFrame() {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t ticket = ++newestFrame_;
    freed_.notify_all();  // an older frame request still waiting is now superseded
    freed_.wait(lock, [&] { return !busy_ || newestFrame_ != ticket; });
    // The host may be free here too, but it is left to the newer request.
    if (newestFrame_ != ticket) return Turn(this, false);
    busy_ = true;
    return Turn(this, true);
}

HostTurns::Turn HostTurns::forChange() {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return !busy_; });
    busy_ = true;
    return Turn(this, true);
}

void HostTurns::release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
    }
    freed_.notify_all();
}

}  // namespace studio
