// An interface update in which the host fails: whichever call fails, its code is
// the result, no later call but the disposals runs, and nothing is left held.
#include <set>

#include "module_fixture.h"

namespace effect::testing {
namespace {

constexpr PF_Err injectedPanelError = 4321;

// What an update still does once a call has failed.
const std::set<std::string> cleanupCalls = {"AEGP_DisposeStream", "AEGP_DisposeEffect", "ReleaseSuite"};

TEST_F(ModuleTest, EveryFailingCallOfTheInterfaceUpdateIsItsResult) {
    applyTo(presetTextLayer(32, 32, {square(4, 4, 10)}));
    // Every rule the other way from its default, so that no branch goes untried.
    set(paramOriginalPathEnable, number(1));
    set(paramAnimationEnable, number(1));
    set(paramInheritHandleColor, number(0));
    set(paramStagger, number(2));
    ASSERT_EQ(host->setKeyframes(paramCompletion, {{0, number(0)}, {10, number(100)}}), PF_Err_NONE);

    services().callLog().clear();
    ASSERT_EQ(host->send(PF_Cmd_UPDATE_PARAMS_UI).err, PF_Err_NONE);
    const auto calls = services().callLog().records();
    ASSERT_GT(calls.size(), 30u);

    for (size_t n = 1; n <= calls.size(); ++n) {
        const std::string& function = calls[n - 1].function;
        SCOPED_TRACE("call " + std::to_string(n) + ": " + function + " " + calls[n - 1].detail);
        services().faults().clear();
        services().faults().failNthCall(static_cast<int>(n), injectedPanelError);
        services().callLog().clear();
        const PF_Err err = host->send(PF_Cmd_UPDATE_PARAMS_UI).err;

        if (function == "ReleaseSuite")
            EXPECT_EQ(err, PF_Err_NONE);  // the handler has nothing to report it to
        else if (function == "AcquireSuite")
            EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
        else
            EXPECT_EQ(err, injectedPanelError);
        if (err) {
            const auto after = services().callLog().records();
            for (size_t k = n; k < after.size(); ++k)
                EXPECT_TRUE(cleanupCalls.count(after[k].function)) << "then " << after[k].function << " "
                                                                   << after[k].detail;
        }
        EXPECT_TRUE(services().violations().empty()) << join(services().violations());
        services().ledger().clearViolations();
    }
    services().faults().clear();
}

}  // namespace
}  // namespace effect::testing
