/*
 * Finds host calls of two renders that interleave, by remembering which renders have called and
 * which called last. Hosts of one library share a tracker through forModule; one mutex guards the
 * registry and another each tracker.
 */
#include "emulator/render_overlap.h"

#include <map>

namespace emulator {

std::shared_ptr<RenderOverlap> RenderOverlap::forModule(const void* library) {
    static std::mutex registryMutex;
    static std::map<const void*, std::weak_ptr<RenderOverlap>> registry;
    std::lock_guard<std::mutex> lock(registryMutex);
    std::shared_ptr<RenderOverlap> tracker = registry[library].lock();
    // The registry holds weak pointers, so a tracker dies with its last owner and is made anew
    // here.
    if (!tracker) {
        tracker = std::make_shared<RenderOverlap>();
        registry[library] = tracker;
    }
    return tracker;
}

void RenderOverlap::renderStarts(const HostServices* render) {
    std::lock_guard<std::mutex> lock(mutex_);
    calling_.erase(render);
}

void RenderOverlap::renderEnds(const HostServices* render) {
    std::lock_guard<std::mutex> lock(mutex_);
    calling_.erase(render);
    if (lastCaller_ == render) lastCaller_ = nullptr;
}

bool RenderOverlap::interleaves(const HostServices* render) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Calls by A, B, A: the third gives true, as A has called before and B called last.
    const bool overlap = calling_.count(render) && lastCaller_ != render;
    calling_.insert(render);
    lastCaller_ = render;
    return overlap;
}

}  // namespace emulator
