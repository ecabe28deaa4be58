#include "studio/memory_room.h"

#include "studio/request_error.h"

namespace studio {

MemoryRoom::MemoryRoom(const frames::MemoryLimit& limit) : limit_(limit) {}

MemoryRoom::Held& MemoryRoom::Held::operator=(Held&& other) noexcept {
    if (this != &other) {
        release();
        room_ = other.room_;
        bytes_ = other.bytes_;
        other.room_ = nullptr;
    }
    return *this;
}

void MemoryRoom::Held::release() {
    if (room_) room_->give(bytes_);
    room_ = nullptr;
}

MemoryRoom::Held MemoryRoom::take(std::uint64_t bytes, const std::string& what, std::chrono::milliseconds wait) {
    if (bytes > limit_.available)
        throw RequestError(507, "out of memory: " + what + " needs about " + frames::memoryText(bytes) + ", and " +
                                    limit_.given + " " + frames::memoryText(limit_.available) + " for the studio");
    std::unique_lock<std::mutex> lock(mutex_);
    if (!freed_.wait_for(lock, wait, [&] { return held_ + bytes <= limit_.available; }))
        throw RequestError(503, "out of memory for now: " + what + " needs about " + frames::memoryText(bytes) +
                                    ", and the frames and the render under way hold " + frames::memoryText(held_) +
                                    " of " + frames::memoryText(limit_.available) + "; try again when they are done");
    held_ += bytes;
    return Held(this, bytes);
}

std::uint64_t MemoryRoom::free() {
    std::lock_guard<std::mutex> lock(mutex_);
    return limit_.available - held_;
}

void MemoryRoom::give(std::uint64_t bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ -= bytes;
    }
    freed_.notify_all();
}

}  // namespace studio
