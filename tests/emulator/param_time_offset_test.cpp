// A parameter stream read late: its time moves first, then its keyframes are
// interpolated (or held) as at any other time.
#include <gtest/gtest.h>

#include "emulator/param_store.h"

namespace emulator {
namespace {

PF_ParamDef slider() {
    PF_ParamDef def{};
    def.param_type = PF_Param_FLOAT_SLIDER;
    return def;
}

PF_ParamDef popup() {
    PF_ParamDef def{};
    def.param_type = PF_Param_POPUP;
    def.u.pd.value = 1;
    return def;
}

double delivered(const PF_ParamDef& def) {
    return def.param_type == PF_Param_POPUP ? def.u.pd.value : def.u.fs_d.value;
}

TEST(ParamTimeOffset, MovesTheTimeBeforeTheKeyframesAreRead) {
    const struct {
        const char* name;
        PF_ParamDef def;
        double offset;
        double frame;
        double expected;
    } cases[] = {
        {"on time", slider(), 0, 5, 50},
        {"late, between keyframes", slider(), 2.5, 5, 25},
        {"late, before the first keyframe", slider(), 8, 5, 0},
        {"late, after the last keyframe", slider(), 1, 30, 100},
        {"a held parameter, late", popup(), 3, 14, 2},
        {"a held parameter, late for its next key", popup(), 3, 22, 2},
    };
    for (const auto& c : cases) {
        ParamStore store;
        store.reset();
        ASSERT_EQ(store.add(-1, c.def), ParamStore::Addition::Added);
        store.setKeyframes(1, {{0, {0}}, {10, {c.def.param_type == PF_Param_POPUP ? 2.0 : 100.0}},
                               {20, {c.def.param_type == PF_Param_POPUP ? 3.0 : 100.0}}});
        store.setTimeOffset(1, c.offset);
        EXPECT_DOUBLE_EQ(store.valueAt(1, c.frame).number, c.expected) << c.name;
        EXPECT_DOUBLE_EQ(delivered(store.definitionAt(1, c.frame)), c.expected) << c.name << ", as handed to the effect";
    }
}

}  // namespace
}  // namespace emulator
