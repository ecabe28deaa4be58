#include "emulator/worlds/frame_passes.h"

#include <atomic>

namespace emulator {
namespace {

struct PassCounters {
    std::atomic<long> clears{0}, noise{0}, fills{0}, copies{0}, sourceReads{0}, composites{0}, conversions{0};
};

PassCounters& passCounters() {
    static PassCounters c;
    return c;
}

void bumpPass(std::atomic<long>& n) { n.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

FramePasses framePasses() {
    const PassCounters& c = passCounters();
    FramePasses p;
    p.clears = c.clears.load(std::memory_order_relaxed);
    p.noise = c.noise.load(std::memory_order_relaxed);
    p.fills = c.fills.load(std::memory_order_relaxed);
    p.copies = c.copies.load(std::memory_order_relaxed);
    p.sourceReads = c.sourceReads.load(std::memory_order_relaxed);
    p.composites = c.composites.load(std::memory_order_relaxed);
    p.conversions = c.conversions.load(std::memory_order_relaxed);
    return p;
}

namespace passCount {
void clear() { bumpPass(passCounters().clears); }
void noise() { bumpPass(passCounters().noise); }
void fill() { bumpPass(passCounters().fills); }
void copy() { bumpPass(passCounters().copies); }
void sourceRead() { bumpPass(passCounters().sourceReads); }
void composite() { bumpPass(passCounters().composites); }
void conversion() { bumpPass(passCounters().conversions); }
}  // namespace passCount

}  // namespace emulator
