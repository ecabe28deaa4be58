#include "emulator/worlds/sealed_world.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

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

}  // namespace

SealedWorld::SealedWorld(const OwnedWorld& pixels) : format_(pixels.format()), clear_(pixelsAllZero(pixels)) {
    const std::size_t used =
        static_cast<std::size_t>(pixels.world().rowbytes) * static_cast<std::size_t>(std::max(pixels.height(), 0));
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    bytes_ = std::max<std::size_t>((used + page - 1) / page * page, page);
    // Whole pages of the heap, which the host's frames draw on: a frame's memory
    // serves the sealed world too, already faulted in, and none is added to its peak.
    if (::posix_memalign(&pages_, page, bytes_) != 0) {
        pages_ = nullptr;
        throw std::bad_alloc();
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
    if (!pages_) return;
    // The allocator writes into the memory it is given back.
    ::mprotect(pages_, bytes_, PROT_READ | PROT_WRITE);
    std::free(pages_);
}

}  // namespace emulator
