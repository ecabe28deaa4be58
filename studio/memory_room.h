// The studio's share of the machine's memory (or of what --memory allows),
// taken by each frame it renders and by a Render's workers: a frame waits for
// room while others hold it, and a frame that can never fit is refused as out
// of memory, instead of renders failing when the memory runs out under them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "frames/memory_budget.h"

namespace studio {

class MemoryRoom {
public:
    explicit MemoryRoom(const frames::MemoryLimit& limit);

    // Memory held until it goes out of scope.
    class Held {
    public:
        Held() = default;
        Held(Held&& other) noexcept : room_(other.room_), bytes_(other.bytes_) { other.room_ = nullptr; }
        Held& operator=(Held&& other) noexcept;
        ~Held() { release(); }
        void release();

    private:
        friend class MemoryRoom;
        Held(MemoryRoom* room, std::uint64_t bytes) : room_(room), bytes_(bytes) {}
        MemoryRoom* room_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

    // Takes `bytes` for `what`, waiting up to `wait` while others hold the
    // room. Throws RequestError: 507 when `bytes` exceed the whole room, 503
    // when the room did not come free in time.
    Held take(std::uint64_t bytes, const std::string& what, std::chrono::milliseconds wait);

    // What is free now.
    std::uint64_t free();
    const frames::MemoryLimit& limit() const { return limit_; }

private:
    void give(std::uint64_t bytes);

    const frames::MemoryLimit limit_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::uint64_t held_ = 0;
};

}  // namespace studio
