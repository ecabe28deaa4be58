// What one host has handed out and keeps track of: a table per kind of
// reference, and the paths the effect may read. Owned by the host, so that a
// handle means nothing to any other host.
#pragma once

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "emulator/handle_table.h"
#include "emulator/layers/path_shape.h"

namespace emulator {

class HostServices;

// The handle of the layer the effect is applied to.
AEGP_LayerH layerHandle(const HostServices& host);

struct EffectReference {};

struct StreamRef {
    PF_ParamIndex index;
};

struct TextOutlineSet {
    const std::vector<PathShape>* outlines;
};

struct SegmentPreparation {
    const PathShape* path;
    A_long segment;
    A_long frequency;
};

// Host memory: a handle points at its block's pointer, as the host's do.
struct MemoryBlock {
    void* data = nullptr;  // first member: a PF_Handle is the address of this pointer
    int locks = 0;
    explicit MemoryBlock(void* memory) : data(memory) {}
    MemoryBlock(MemoryBlock&& o) noexcept : data(o.data), locks(o.locks) { o.data = nullptr; }
    MemoryBlock(const MemoryBlock&) = delete;
    ~MemoryBlock() { std::free(data); }
};

// Paths the effect may read right now: checked-out masks and the outlines of live outline sets.
class PathsInUse {
public:
    void checkOutMask(PF_PathID id, const PathShape* path);
    // False when that path is not checked out under that id.
    bool checkInMask(PF_PathID id, const PathShape* path);
    void outlinesLive(const std::vector<PathShape>& outlines);
    void outlinesEnd(const std::vector<PathShape>& outlines);
    const PathShape* readable(PF_PathOutlinePtr path) const;
    void clear();

private:
    void becomesLive(const PathShape* path);
    void endsLife(const PathShape* path);

    mutable std::mutex mutex_;
    std::map<const PathShape*, int> live_;
    std::multimap<PF_PathID, const PathShape*> masks_;
};

struct HostHandles {
    HandleTable<EffectReference> effectRefs{"effect reference"};
    HandleTable<StreamRef> streams{"stream"};
    HandleTable<TextOutlineSet> outlineSets{"text outlines"};
    HandleTable<SegmentPreparation> preparations{"segment length preparation"};
    HandleTable<MemoryBlock> memory{"memory handle"};
    PathsInUse paths;

    // What the ended command left live can never be used again.
    void endCommand();
};

}  // namespace emulator
