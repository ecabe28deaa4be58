// One host serves one page, and a host does one thing at a time: renders and
// changes take turns. Of the frame requests waiting for their turn only the
// newest goes on, so a page that scrubs or plays never waits for frames it has
// moved past.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace studio {

class HostTurns {
public:
    // A turn held until it goes out of scope; `granted` is false for a frame
    // request that a newer one superseded while it waited.
    class Turn {
    public:
        Turn(HostTurns* turns, bool granted) : turns_(granted ? turns : nullptr), granted_(granted) {}
        Turn(Turn&& other) noexcept : turns_(other.turns_), granted_(other.granted_) { other.turns_ = nullptr; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (turns_) turns_->release();
        }
        bool granted() const { return granted_; }

    private:
        HostTurns* turns_;
        bool granted_;
    };

    // Waits for the host; a newer frame request arriving meanwhile ends the wait ungranted.
    Turn forFrame();
    // Waits for the host; always granted.
    Turn forChange();

private:
    void release();

    std::mutex mutex_;
    std::condition_variable freed_;
    bool busy_ = false;
    std::uint64_t newestFrame_ = 0;
};

}  // namespace studio
