// A world the host keeps from frame to frame and hands out for reading only.
// Its pages are write-protected, so what the host knows of its pixels stays
// true however many renders read it, and no render pays for a copy of it: an
// effect that writes into it stops at once instead of changing later frames.
#pragma once

#include <cstddef>
#include <vector>

#include "emulator/worlds/compositing.h"
#include "emulator/worlds/owned_world.h"

namespace emulator {

class SealedWorld {
public:
    // A write-protected copy of `pixels`, row padding included. Throws
    // std::bad_alloc where the system gives no memory.
    explicit SealedWorld(const OwnedWorld& pixels);
    ~SealedWorld();
    SealedWorld(const SealedWorld&) = delete;
    SealedWorld& operator=(const SealedWorld&) = delete;

    const PF_EffectWorld& world() const { return world_; }
    PF_PixelFormat format() const { return format_; }
    // Every byte of every pixel is zero: transparent black throughout.
    bool clear() const { return clear_; }
    // For each row, the pixels that may be other than zero bytes.
    const std::vector<SourceRowSpan>& rowSpans() const { return spans_; }

private:
    void* pages_ = nullptr;
    std::size_t bytes_ = 0;
    PF_EffectWorld world_{};
    PF_PixelFormat format_ = PF_PixelFormat_INVALID;
    std::vector<SourceRowSpan> spans_;
    bool clear_ = false;
};

}  // namespace emulator
