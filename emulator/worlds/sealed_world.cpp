#include "emulator/worlds/sealed_world.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <new>

#include "emulator/worlds/frame_passes.h"

namespace emulator {
namespace {

// The first and one past the last pixel of each row with a non-zero byte.
std::vector<SourceRowSpan> rowSpansOf(const OwnedWorld& w) {
    const int size = w.pixelSize();
    std::vector<SourceRowSpan> spans(static_cast<std::size_t>(std::max(w.height(), 0)));
    for (int y = 0; y < w.height(); ++y) {
        const auto* row = w.row<unsigned char>(y);
        const auto* end = row + static_cast<std::size_t>(w.width()) * size;
        const auto nonZero = [](unsigned char b) { return b != 0; };
        const auto* first = std::find_if(row, end, nonZero);
        if (first == end) continue;
        const auto* last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), nonZero).base();
        spans[y] = SourceRowSpan{static_cast<int>((first - row) / size), static_cast<int>((last - row + size - 1) / size)};
    }
    return spans;
}

}  // namespace

SealedWorld::SealedWorld(const OwnedWorld& pixels) : format_(pixels.format()), spans_(rowSpansOf(pixels)) {
    clear_ = std::all_of(spans_.begin(), spans_.end(), [](const SourceRowSpan& r) { return r.empty(); });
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
