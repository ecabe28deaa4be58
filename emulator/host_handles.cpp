/*
 * Counts which paths the effect may read, and ends the handle tables together with the command.
 * Check-outs and outline sets raise a count per path address, check-ins and ended sets lower it,
 * and a path is readable while it has a count. One mutex guards both the counts and the mask list,
 * so becomesLive and endsLife rely on their caller holding it.
 */
#include "emulator/host_handles.h"

#include "emulator/host_services.h"
#include "emulator/layers/layer.h"

namespace emulator {

AEGP_LayerH layerHandle(const HostServices& host) {
    return reinterpret_cast<AEGP_LayerH>(const_cast<Layer*>(host.layer()));
}

// The null path of a mask id the layer does not have is checked out and in, but never readable.
void PathsInUse::becomesLive(const PathShape* path) {
    if (path) ++live_[path];
}

void PathsInUse::endsLife(const PathShape* path) {
    auto it = live_.find(path);
    // A path checked out twice has count 2 and stays readable after the first check-in; the second
    // erases it.
    if (it != live_.end() && --it->second == 0) live_.erase(it);
}

void PathsInUse::checkOutMask(PF_PathID id, const PathShape* path) {
    std::lock_guard<std::mutex> lock(mutex_);
    masks_.emplace(id, path);
    becomesLive(path);
}

bool PathsInUse::checkInMask(PF_PathID id, const PathShape* path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto range = masks_.equal_range(id);
    // One id may hold several check-outs, so the path must match too, and one call gives back just
    // one of them.
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == path) {
            masks_.erase(it);
            endsLife(path);
            return true;
        }
    return false;
}

void PathsInUse::outlinesLive(const std::vector<PathShape>& outlines) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keyed by element address: the vector must not reallocate before outlinesEnd.
    for (const PathShape& s : outlines) becomesLive(&s);
}

void PathsInUse::outlinesEnd(const std::vector<PathShape>& outlines) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const PathShape& s : outlines) endsLife(&s);
}

const PathShape* PathsInUse::readable(PF_PathOutlinePtr path) const {
    const auto* shape = reinterpret_cast<const PathShape*>(path);
    std::lock_guard<std::mutex> lock(mutex_);
    // The pointer is only compared, never dereferenced, so a stale or foreign one gives null.
    return live_.count(shape) ? shape : nullptr;
}

void PathsInUse::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    live_.clear();
    masks_.clear();
}

void HostHandles::endCommand() {
    effectRefs.endCommand();
    streams.endCommand();
    outlineSets.endCommand();
    preparations.endCommand();
    memory.endCommand();
    paths.clear();
}

}  // namespace emulator
