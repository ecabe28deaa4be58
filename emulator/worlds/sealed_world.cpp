#include "emulator/worlds/sealed_world.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "emulator/worlds/frame_passes.h"

namespace emulator {
namespace {

bool pixelsAllZero(const OwnedWorld& w) {
    const std::size_t rowBytes = static_cast<std::size_t>(w.width()) * w.pixelSize();
    for (int y = 0; y < w.height(); ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(w.row<unsigned char>(y));
        if (std::any_of(row, row + rowBytes, [](unsigned char b) { return b != 0; })) return false;
    }
    return true;
}

// Mappings of sealed worlds that have gone, kept for the next of their size: a
// layer that changes every frame (moving footage) seals a world every frame, and
// a kept mapping has its pages already in place, where a fresh one faults
// every page in again.
class MappingShelf {
public:
    void* take(std::size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->bytes == bytes) {
                void* pages = it->pages;
                kept_.erase(it);
                return pages;
            }
        return nullptr;
    }
    void give(void* pages, std::size_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        kept_.push_back({pages, bytes});
        if (kept_.size() > maxKept) {
            ::munmap(kept_.front().pages, kept_.front().bytes);
            kept_.erase(kept_.begin());
        }
    }

private:
    static constexpr std::size_t maxKept = 1;
    struct Kept {
        void* pages;
        std::size_t bytes;
    };
    std::mutex mutex_;
    std::vector<Kept> kept_;
};

// Never destroyed: sealed worlds in static storage may go after everything else.
MappingShelf& mappingShelf() {
    static MappingShelf* shelf = new MappingShelf;
    return *shelf;
}

}  // namespace

SealedWorld::SealedWorld(const OwnedWorld& pixels) : format_(pixels.format()), clear_(pixelsAllZero(pixels)) {
    const std::size_t used =
        static_cast<std::size_t>(pixels.world().rowbytes) * static_cast<std::size_t>(std::max(pixels.height(), 0));
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    bytes_ = std::max<std::size_t>((used + page - 1) / page * page, page);
    pages_ = mappingShelf().take(bytes_);
    if (pages_) {
        ::mprotect(pages_, bytes_, PROT_READ | PROT_WRITE);
    } else {
        pages_ = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages_ == MAP_FAILED) {
            pages_ = nullptr;
            throw std::bad_alloc();
        }
    }
    if (used) {
        passCount::copy();
        std::memcpy(pages_, pixels.world().data, used);
    }
    ::mprotect(pages_, bytes_, PROT_READ);
    world_ = pixels.world();
    world_.data = reinterpret_cast<PF_PixelPtr>(pages_);
}

SealedWorld::~SealedWorld() {
    if (pages_) mappingShelf().give(pages_, bytes_);
}

}  // namespace emulator
