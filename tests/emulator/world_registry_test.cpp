#include "emulator/worlds/world_registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace emulator::testing {
namespace {

TEST(WorldRegistry, TakeHandsBackTheIssuedPixelsAndForgetsTheWorld) {
    WorldRegistry registry;
    PF_EffectWorld* issued = registry.issue(OwnedWorld::create(4, 3, PF_PixelFormat_ARGB32, true), "output");
    const PF_EffectWorld record = *issued;

    const OwnedWorld taken = registry.take(&record);
    EXPECT_EQ(taken.world().data, record.data);
    EXPECT_EQ(taken.world().width, 4);
    EXPECT_EQ(registry.find(&record), nullptr);
}

// Taking what the registry does not hold is the host's own fault: it must say
// so rather than read past the end of its table.
TEST(WorldRegistry, TakeRefusesAWorldItDoesNotHold) {
    WorldRegistry registry;
    PF_EffectWorld* issued = registry.issue(OwnedWorld::create(4, 3, PF_PixelFormat_ARGB32, true), "output");
    const PF_EffectWorld record = *issued;
    registry.take(&record);

    OwnedWorld stranger = OwnedWorld::create(2, 2, PF_PixelFormat_ARGB32, true);
    const PF_EffectWorld* notHeld[] = {&record, &stranger.world(), nullptr};
    for (const PF_EffectWorld* world : notHeld)
        EXPECT_THROW(registry.take(world), std::logic_error);
}

}  // namespace
}  // namespace emulator::testing
