// An exception inside any host call of a render never ends the process: the
// call fails, a violation names it, and the host stays usable.
#include <algorithm>

#include "module_fixture.h"

namespace effect::testing {
namespace {

TEST_F(ModuleTest, AnExceptionInAnyHostCallOfARenderIsAViolation) {
    applyTo(shapeLayer(48, 48, {"M 6 6 C 20 0 30 0 42 6 L 42 42 Z"}));
    set(paramMask, number(1));
    set(paramOriginalPathEnable, number(1));
    set(paramAnimationEnable, number(1));
    set(paramStagger, number(1));
    services().callLog().clear();
    ASSERT_EQ(host->render(4).err, PF_Err_NONE);
    const auto calls = services().callLog().records();
    ASSERT_GT(calls.size(), 30u);

    for (size_t n = 1; n <= calls.size(); ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + ": " + calls[n - 1].function);
        services().faults().clear();
        services().faults().throwInNthCall(static_cast<int>(n));
        host->render(4);
        const std::string expected = calls[n - 1].function + " threw inside the host: an exception the test injected";
        const std::vector<std::string> violations = services().violations();
        EXPECT_TRUE(std::find(violations.begin(), violations.end(), expected) != violations.end()) << join(violations);
        services().ledger().clearViolations();
    }
    services().faults().clear();
    EXPECT_EQ(host->render(4).err, PF_Err_NONE);
}

}  // namespace
}  // namespace effect::testing
