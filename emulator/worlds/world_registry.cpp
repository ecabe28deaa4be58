#include "emulator/worlds/world_registry.h"

#include <stdexcept>

namespace emulator {

PF_EffectWorld* WorldRegistry::issue(OwnedWorld world, std::string role) {
    auto entry = std::make_unique<Entry>(Entry{std::move(world), std::move(role)});
    PF_EffectWorld* record = &entry->world->world();
    std::lock_guard<std::mutex> lock(mutex_);
    worlds_[record->data] = std::move(entry);
    return record;
}

PF_EffectWorld* WorldRegistry::issueSealed(const SealedWorld& world, std::string role) {
    auto entry = std::make_unique<Entry>(Entry{std::nullopt, std::move(role), &world, world.world()});
    PF_EffectWorld* record = &entry->sealedRecord;
    std::lock_guard<std::mutex> lock(mutex_);
    worlds_[record->data] = std::move(entry);
    return record;
}

WorldRegistry::Entry* WorldRegistry::find(const PF_EffectWorld* world) {
    if (!world) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = worlds_.find(world->data);
    if (it == worlds_.end()) return nullptr;
    const Entry& entry = *it->second;
    const PF_EffectWorld& issued = entry.sealed ? entry.sealedRecord : entry.world->world();
    if (issued.width != world->width || issued.height != world->height || issued.rowbytes != world->rowbytes)
        return nullptr;
    return it->second.get();
}

bool WorldRegistry::dispose(const PF_EffectWorld* world) {
    // find locks the same non-recursive mutex, so it has to return before the lock below.
    if (!find(world)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    worlds_.erase(world->data);
    return true;
}

OwnedWorld WorldRegistry::take(const PF_EffectWorld* world) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = world ? worlds_.find(world->data) : worlds_.end();
    if (it == worlds_.end()) throw std::logic_error("taking a world the host did not issue or no longer holds");
    if (it->second->sealed) throw std::logic_error("taking a sealed world, which the host keeps");
    OwnedWorld out = std::move(*it->second->world);
    worlds_.erase(it);
    return out;
}

void WorldRegistry::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    worlds_.clear();
}

}  // namespace emulator
