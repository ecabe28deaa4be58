// The panel as a user sees it after the effect's interface update.
#include <cmath>
#include <functional>

#include "module_fixture.h"

namespace effect::testing {
namespace {

// Checks which parameters the panel hides, greys or renames after the effect's interface update.
// The table-driven part applies the effect to a text or shape layer, changes values through the
// host, which sends the update itself, and reads the resulting panel state. The later tests write
// values straight to the parameter store, so the panel stays behind until they send the update
// with a fault in place. They then check how far the update got and what it released.
struct Shown {
    int index;
    bool hidden;
    bool disabled;
    const char* name = nullptr;  // the name shown, where it matters
};

// An empty change leaves the defaults as applied. Parameters not listed in expected are not looked
// at, so a case states just the rule it is named after.
struct PanelCase {
    const char* name;
    bool text;
    std::function<void(emulator::Host&)> change;  // values changed after the effect is applied
    std::vector<Shown> expected;
};

// host->setValue also triggers the interface update, so the panel is current when this returns.
void value(emulator::Host& h, int index, double v) { ASSERT_EQ(h.setValue(index, number(v)), PF_Err_NONE); }
// Keys are 10 apart in time and value: a count of 2 gives 0 at time 0 and 10 at time 10. What the
// cases vary is how many there are, since one key leaves stagger greyed and two make it editable.
void keyframes(emulator::Host& h, int count) {
    std::vector<emulator::Keyframe> k;
    for (int i = 0; i < count; ++i) k.push_back({double(10 * i), number(10.0 * i)});
    ASSERT_EQ(h.setKeyframes(paramCompletion, k), PF_Err_NONE);
}

// Both names are compared letter for letter with what the panel shows, so their spelling must
// match the module's strings exactly. They also differ from the name given at parameter set-up.
const char* needsStagger = "Order Modifier (Needs Stagger)";
const char* enabledOrder = "Order Modifider";

// In each expected entry the first flag is hidden and the second disabled. The two are
// independent: Animate is hidden and greyed by default, and enabling animation reveals it while it
// stays greyed.
const PanelCase cases[] = {
    {"MaskHiddenOnTextOnly", true, nullptr, {{paramMask, true, false}}},
    {"MaskShownOnShapes", false, nullptr, {{paramMask, false, false}}},
    {"ModeAndPathStyleAlwaysHidden", false, nullptr,
     {{paramMode, true, false}, {paramOriginalPathStyle, true, false}}},
    {"OriginalPathOffGreysItsSettings", false, nullptr,
     {{paramOriginalPathWidth, false, true}, {paramOriginalPathColor, false, true},
      {paramOriginalPathOpacity, false, true}, {paramOriginalPathEnable, false, false}}},
    {"OriginalPathOnMakesThemEditable", false, [](emulator::Host& h) { value(h, paramOriginalPathEnable, 1); },
     {{paramOriginalPathAnimate, true, false}, {paramOriginalPathWidth, false, false},
      {paramOriginalPathColor, false, false}, {paramOriginalPathOpacity, false, false}}},
    {"AnimateGreyedAndHidden", false, nullptr, {{paramOriginalPathAnimate, true, true}}},
    {"AnimateShownStillGreyed", false, [](emulator::Host& h) { value(h, paramAnimationEnable, 1); },
     {{paramOriginalPathAnimate, false, true}}},
    {"CapColourHiddenWhileInherited", false, nullptr, {{paramCapColor, true, false}}},
    {"CapColourShownWhenNotInherited", false, [](emulator::Host& h) { value(h, paramInheritHandleColor, 0); },
     {{paramCapColor, false, false}}},
    {"StaggerGreyedWithoutKeyframes", false, nullptr, {{paramStagger, false, true}}},
    {"StaggerGreyedWithOneKeyframe", false, [](emulator::Host& h) { keyframes(h, 1); }, {{paramStagger, false, true}}},
    {"StaggerEditableWithTwoKeyframes", false, [](emulator::Host& h) { keyframes(h, 2); },
     {{paramStagger, false, false}}},
    {"OrderGreyedAtStaggerZero", false, nullptr, {{paramOrderModifier, false, true, needsStagger}}},
    {"OrderEditableAtPositiveStagger", false, [](emulator::Host& h) { value(h, paramStagger, 0.1); },
     {{paramOrderModifier, false, false, enabledOrder}}},
    {"NanStaggerCountsAsNone", false, [](emulator::Host& h) { value(h, paramStagger, NAN); },
     {{paramOrderModifier, false, true, needsStagger}}},
    {"OrderGreyedAgainWhenStaggerReturnsToZero", false,
     [](emulator::Host& h) {
         // The first change makes the order editable and gives it its other name, so the second
         // has something to undo. Starting from zero would also pass if the rule worked in one
         // direction only.
         value(h, paramStagger, 2);
         value(h, paramStagger, 0);
     },
     {{paramOrderModifier, false, true, needsStagger}}},
};

class PanelRules : public ModuleTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelRules, ShowTheParameterAsExpected) {
    const PanelCase& c = GetParam();
    applyTo(c.text ? presetTextLayer(32, 32, {square(4, 4, 10)}) : shapeLayer(32, 32));
    // A case built with nullptr holds an empty std::function, and calling that would throw.
    if (c.change) c.change(*host);
    for (const Shown& s : c.expected) {
        SCOPED_TRACE("parameter " + std::to_string(s.index));
        const emulator::PanelState& state = services().panel().at(s.index);
        EXPECT_EQ(state.hidden, s.hidden);
        EXPECT_EQ(state.disabled, s.disabled);
        // Comparing the name only where a case gives one keeps the other cases independent of
        // display text.
        if (s.name) {
            EXPECT_EQ(state.name, s.name);
        }
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, PanelRules, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Returned by value, so a later update cannot change the copy it is compared with.
std::vector<emulator::PanelState> snapshot(emulator::HostServices& s) { return s.panel(); }

// The length check comes first, so the loop can index both lists by the size of one.
bool samePanel(const std::vector<emulator::PanelState>& a, const std::vector<emulator::PanelState>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].hidden != b[i].hidden || a[i].disabled != b[i].disabled || a[i].name != b[i].name) return false;
    return true;
}

// If the effect reference cannot be obtained, the update must stop before touching the panel, and
// there is nothing to dispose of.
TEST_F(ModuleTest, NoEffectReferenceMeansNoChange) {
    applyTo(shapeLayer(32, 32));
    const auto before = snapshot(services());
    // Gives the update real work: with this on, the width would become editable. Without a pending
    // change, an unchanged panel would prove nothing.
    services().params().setValue(paramOriginalPathEnable, number(1));
    services().faults().failCall("AEGP_GetNewEffectForEffect", 1, PF_Err_OUT_OF_MEMORY);
    services().callLog().clear();
    EXPECT_EQ(host->send(PF_Cmd_UPDATE_PARAMS_UI).err, PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(samePanel(before, snapshot(services())));
    EXPECT_TRUE(services().callLog().calls("AEGP_DisposeEffect").empty());
}

TEST_F(ModuleTest, AFailureMidwayKeepsEarlierStatesAndStillDisposesTheReference) {
    applyTo(presetTextLayer(32, 32, {square(4, 4, 10)}));
    // Turn everything the rules look at the other way, then fail the second panel push.
    services().params().setValue(paramOriginalPathEnable, number(1));
    // These go to the parameter store and not through set(), because set() would send an update
    // and bring the panel up to date before the fault is reached.
    services().params().setValue(paramAnimationEnable, number(1));
    services().params().setValue(paramInheritHandleColor, number(0));
    // Set after applying, which has already pushed panel states, so that the count starts with the
    // update under test and its first push succeeds.
    services().faults().failCall("PF_UpdateParamUI", 2, PF_Err_INVALID_CALLBACK);
    services().callLog().clear();
    EXPECT_EQ(host->send(PF_Cmd_UPDATE_PARAMS_UI).err, PF_Err_INVALID_CALLBACK);
    EXPECT_FALSE(services().panel()[paramOriginalPathAnimate].disabled);  // first push went through
    EXPECT_TRUE(services().panel()[paramOriginalPathAnimate].hidden);     // its hiding rule never ran
    EXPECT_TRUE(services().panel()[paramOriginalPathWidth].disabled);     // the failed push changed nothing
    // The handle colour is no longer inherited, yet the cap colour is still hidden: the update
    // ended before reaching that rule.
    EXPECT_TRUE(services().panel()[paramCapColor].hidden);
    // Two pushes, one good and one failed, show that none was tried after the failure.
    EXPECT_EQ(services().callLog().calls("PF_UpdateParamUI").size(), 2u);
    EXPECT_EQ(services().callLog().calls("AEGP_DisposeEffect").size(), 1u);
}

// Each suite is withheld by name and version in turn. Whichever is missing, the result must be the
// same error code, with no violation recorded.
TEST_F(ModuleTest, AMissingSuiteEndsTheUpdateWithEverythingReleased) {
    applyTo(shapeLayer(32, 32));
    const std::pair<const char*, int32_t> withheld[] = {
        {kAEGPDynamicStreamSuite, 2}, {kAEGPKeyframeSuite, 4}, {kPFParamUtilsSuite, 3}, {kAEGPEffectSuite, 2}};
    for (const auto& [suite, version] : withheld) {
        SCOPED_TRACE(suite);
        // Drops the previous round's fault, so that one suite at a time is missing.
        services().faults().clear();
        services().faults().withholdSuite(suite, version);
        services().callLog().clear();
        EXPECT_EQ(host->send(PF_Cmd_UPDATE_PARAMS_UI).err, PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_TRUE(services().violations().empty()) << join(services().violations());
        // Without the suite that disposes of it, no effect reference is taken at all.
        if (std::string(suite) == kAEGPEffectSuite) {
            EXPECT_TRUE(services().callLog().calls("AEGP_GetNewEffectForEffect").empty());
        }
        services().ledger().clearViolations();
    }
    services().faults().clear();
}

// Follows the panel through four changes without sending an update by hand.
TEST_F(ModuleTest, ChangingValuesSendsTheUpdate) {
    applyTo(shapeLayer(32, 32));
    // Cleared after applying, so the final count of 4 covers the two set() calls and the two
    // setKeyframes() calls.
    services().callLog().clear();
    set(paramOriginalPathEnable, number(1));
    EXPECT_FALSE(services().panel()[paramOriginalPathWidth].disabled);
    // One keyframe is not enough for stagger; the second one, added below, is what makes it
    // editable.
    ASSERT_EQ(host->setKeyframes(paramCompletion, {{0, number(0)}}), PF_Err_NONE);
    EXPECT_TRUE(services().panel()[paramStagger].disabled);
    ASSERT_EQ(host->setKeyframes(paramCompletion, {{0, number(0)}, {12, number(100)}}), PF_Err_NONE);
    EXPECT_FALSE(services().panel()[paramStagger].disabled);
    set(paramStagger, number(1));
    EXPECT_EQ(services().panel()[paramOrderModifier].name, "Order Modifider");
    EXPECT_FALSE(services().panel()[paramOrderModifier].disabled);
    // Each change was followed by a dynamic-flag query and an interface update.
    EXPECT_EQ(services().callLog().calls("AEGP_GetNewEffectForEffect").size(), 4u);
}

}  // namespace
}  // namespace effect::testing
