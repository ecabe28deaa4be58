// Renders of one module that overlap inside its host calls. The effect declares
// threaded rendering and runs its renders one at a time, so the host calls of
// two renders never interleave: once a render has made a host call, a host
// call of another render before this one's next is a violation. Shared by every
// host that loaded the same module file.
#pragma once

#include <memory>
#include <mutex>
#include <set>

namespace emulator {

class HostServices;

class RenderOverlap {
public:
    // The tracker of the module behind a loaded library handle.
    static std::shared_ptr<RenderOverlap> forModule(const void* library);

    void renderStarts(const HostServices* render);
    void renderEnds(const HostServices* render);
    // A host call of `render`; true when it interleaves with another render's calls.
    bool interleaves(const HostServices* render);

private:
    std::mutex mutex_;
    std::set<const HostServices*> calling_;  // renders that have made a host call
    const HostServices* lastCaller_ = nullptr;
};

}  // namespace emulator
