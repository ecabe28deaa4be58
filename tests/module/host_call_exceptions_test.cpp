// An exception inside any host call never ends the process: the call fails, a
// violation names it, the effect goes on exactly as when that call fails with the
// code the host gives it for the exception, and the host stays usable.
#include <algorithm>
#include <set>

#include "module_fixture.h"

namespace effect::testing {
namespace {

// What the effect sees of an exception inside a call that returns a code.
constexpr PF_Err thrownCode = PF_Err_INTERNAL_STRUCT_DAMAGED;

// Calls that give back what the effect holds. One that throws has not taken it back,
// so the command ends with the host still holding it: the effect made the call.
const std::set<std::string> givingBack = {
    "ReleaseSuite",
    "AEGP_DisposeStream", "AEGP_DisposeEffect",                             // the panel's references
    "AEGP_DisposeTextOutlines", "PF_PathCleanupSegLength", "PF_CheckinPath",  // the render's paths
    "checkin_param", "PF_DisposeWorld", "host_unlock_handle", "host_dispose_handle"};

enum class Command { maskRender, textRender, panelUpdate };

struct Case {
    const char* name;
    Command command;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostCallExceptions : public ModuleTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        switch (GetParam().command) {
            case Command::maskRender:
                applyTo(shapeLayer(48, 48, {"M 6 6 C 20 0 30 0 42 6 L 42 42 Z"}));
                set(paramMask, number(1));
                break;
            case Command::textRender:
                applyTo(presetTextLayer(64, 64, {square(8, 8, 20, 4), square(36, 36, 20, 5)}));
                set(paramOrderModifier, number(orderRandom));
                break;
            case Command::panelUpdate:
                applyTo(presetTextLayer(32, 32, {square(4, 4, 10)}));
                set(paramInheritHandleColor, number(0));
                ASSERT_EQ(host->setKeyframes(paramCompletion, {{0, number(0)}, {10, number(100)}}), PF_Err_NONE);
                break;
        }
        // Every stage of the render, every rule of the panel the other way from its default.
        set(paramOriginalPathEnable, number(1));
        set(paramAnimationEnable, number(1));
        set(paramStagger, number(1));
    }

    PF_Cmd command() const {
        return GetParam().command == Command::panelUpdate ? PF_Cmd_UPDATE_PARAMS_UI : PF_Cmd_RENDER;
    }
    PF_Err run() { return command() == PF_Cmd_RENDER ? host->render(4).err : host->send(command()).err; }

    // One run with `fault` set; gives its result and the names of the calls it made.
    std::pair<PF_Err, std::vector<std::string>> runWith(void (*fault)(emulator::FaultPlan&, int), int n) {
        services().faults().clear();
        fault(services().faults(), n);
        services().callLog().clear();
        const PF_Err err = run();
        std::vector<std::string> names;
        for (const auto& r : services().callLog().records()) names.push_back(r.function);
        return {err, names};
    }
};

TEST_P(HostCallExceptions, AreViolationsAndFailTheirCall) {
    services().callLog().clear();
    ASSERT_EQ(run(), PF_Err_NONE);
    const auto calls = services().callLog().records();
    ASSERT_GT(calls.size(), 30u);
    const std::string ended = emulator::commandName(command()) + " ended still holding ";

    bool handleSuiteSeen = false;
    for (size_t n = 1; n <= calls.size(); ++n) {
        const std::string& function = calls[n - 1].function;
        SCOPED_TRACE("call " + std::to_string(n) + ": " + function + " " + calls[n - 1].detail);
        // A surface gives its memory handle back through a suite handler of its own;
        // without that suite it leaves the handle rather than fail while the render unwinds.
        const bool handleSuite =
            function == "AcquireSuite" && calls[n - 1].detail.find(kPFHandleSuite) != std::string::npos;
        const bool surfaceRelease = handleSuite && handleSuiteSeen;
        handleSuiteSeen = handleSuiteSeen || handleSuite;

        const auto [failedErr, failedCalls] =
            runWith([](emulator::FaultPlan& f, int k) { f.failNthCall(k, thrownCode); }, static_cast<int>(n));
        services().ledger().clearViolations();  // the failure sweeps hold a failing call to its rules
        const auto [err, thrownCalls] =
            runWith([](emulator::FaultPlan& f, int k) { f.throwInNthCall(k); }, static_cast<int>(n));

        EXPECT_EQ(err, failedErr) << emulator::errorName(err);
        // The same calls follow; whether the thrown call itself is logged is the host's business.
        const size_t following = failedCalls.size() - n;
        ASSERT_GE(thrownCalls.size(), n - 1 + following);
        EXPECT_TRUE(std::equal(failedCalls.end() - following, failedCalls.end(), thrownCalls.end() - following));

        const std::string named = function + " threw inside the host: an exception the test injected";
        const std::vector<std::string> violations = services().violations();
        EXPECT_TRUE(std::find(violations.begin(), violations.end(), named) != violations.end()) << join(violations);
        // Anything else wrong is what the host itself left undone when its call threw.
        for (const std::string& v : violations) {
            if (v == named) continue;
            if (v.rfind(ended, 0) == 0)
                EXPECT_TRUE(givingBack.count(function) || surfaceRelease) << v;
            else if (function == "checkout_param")  // it handed nothing out, and the effect checks in regardless
                EXPECT_EQ(v, "checkin_param of a definition that was never checked out");
            else if (function == "host_unlock_handle")  // the effect disposes of the handle regardless
                EXPECT_EQ(v, "host_dispose_handle of a handle still locked");
            else
                ADD_FAILURE() << v;
        }
        services().ledger().clearViolations();
    }
    services().faults().clear();
    EXPECT_EQ(run(), PF_Err_NONE);
}

INSTANTIATE_TEST_SUITE_P(Commands, HostCallExceptions,
                         ::testing::Values(Case{"MaskRender", Command::maskRender},
                                           Case{"TextRender", Command::textRender},
                                           Case{"PanelUpdate", Command::panelUpdate}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace effect::testing
