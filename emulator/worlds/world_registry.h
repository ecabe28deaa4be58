// The worlds the host has handed out in the current command: the input and
// output of a render and the effect's own temporary worlds. A world the effect
// passes back must be one of these, unchanged in size.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "emulator/worlds/owned_world.h"
#include "emulator/worlds/sealed_world.h"

namespace emulator {

class WorldRegistry {
public:
    struct Entry {
        std::optional<OwnedWorld> world;  // none for a sealed world
        std::string role;                 // "input", "output", "new world"
        const SealedWorld* sealed = nullptr;
        PF_EffectWorld sealedRecord{};

        PF_PixelFormat format() const { return sealed ? sealed->format() : world->format(); }
        // Only read: the host writes nothing into it, and the effect cannot.
        bool readOnly() const { return sealed != nullptr; }
    };

    // Keeps the world until it is disposed or the registry cleared; returns its record.
    PF_EffectWorld* issue(OwnedWorld world, std::string role);
    // Issues a world the host keeps, for reading, until the registry is cleared;
    // the registry does not own it.
    PF_EffectWorld* issueSealed(const SealedWorld& world, std::string role);
    // The entry whose pixels `world` points at, if its size is the issued size.
    Entry* find(const PF_EffectWorld* world);
    bool dispose(const PF_EffectWorld* world);
    // Hands an issued world back to the caller, out of the registry; throws
    // std::logic_error for a world it does not hold.
    OwnedWorld take(const PF_EffectWorld* world);
    void clear();

private:
    std::mutex mutex_;
    std::map<const void*, std::unique_ptr<Entry>> worlds_;
};

}  // namespace emulator
