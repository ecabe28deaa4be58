// Renders on several threads: the host's iteration threads, and renders
// arriving from threads of their own.
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "render_fixture.h"

namespace effect::testing {
namespace {

TEST_F(RenderDifferential, OneIterationThreadOrManyGiveTheSameFrame) {
    services().setIterationThreads(1);
    const emulator::OwnedWorld single = frame();
    // Work split over eight threads must leave the same bytes as one thread, so no pixel may
    // depend on which thread wrote it or when.
    services().setIterationThreads(8);
    EXPECT_TRUE(sameBytes(single, frame()));
}

TEST(RenderThreads, RendersArrivingOnSeveralThreadsGiveTheSameFrames) {
    // Two hosts in one process share the module and its render lock.
    auto render = [](std::vector<emulator::OwnedWorld>* frames) {
        // Each thread builds its own host and fills only the vector it was given, so the test
        // needs no lock of its own.
        auto host = loadModule();
        auto layer = textLayer("S8", 60, 120, 80, 8, 64);
        layer->masks = emulator::parseSvgPath("M 4 70 L 110 70");
        host->services().setLayer(layer);
        host->apply();
        host->setValue(paramAnimationEnable, number(1));
        host->setValue(paramStagger, number(0.5));
        host->setValue(paramOrderModifier, number(orderRandom));
        host->setKeyframes(paramCompletion, {{0, number(0)}, {8, number(100)}});
        host->services().setIterationThreads(3);
        // Completion reaches 100 % at frame 8, so frames 0 to 5 are still partly revealed and
        // state mixed up between the threads would show in the pixels.
        for (A_long f = 0; f < 6; ++f) {
            emulator::RenderResult r = host->render(f);
            EXPECT_EQ(r.err, PF_Err_NONE);
            frames->push_back(std::move(r.output));
        }
        EXPECT_TRUE(host->services().violations().empty());
    };
    std::vector<emulator::OwnedWorld> a, b;
    std::thread first(render, &a), second(render, &b);
    first.join();
    second.join();
    // Both threads are joined before the frames are read. The sizes must agree first, as b is
    // indexed up to the length of a.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(sameBytes(a[i], b[i])) << "frame " << i;
}

TEST_F(ModuleTest, ThrownCodeFromARenderReleasesTheLockForOtherThreads) {
    applyTo(shapeLayer(16, 16, {"M 2 2 L 12 12"}));
    // Withholding this suite makes the render leave by a thrown code, the path on which the lock
    // has to be released during unwinding.
    services().faults().withholdSuite(kPFWorldSuite, kPFWorldSuiteVersion2);
    const emulator::RenderResult failed = host->render(0);
    EXPECT_EQ(failed.err, A_Err_MISSING_SUITE);
    EXPECT_TRUE(failed.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_STREQ(failed.out.return_msg, "Not able to acquire AEFX Suite.");
    services().faults().clear();

    // A render from another thread must not wait on a lock left held.
    auto other = std::async(std::launch::async, [this] { return host->render(0).err; });
    // The bounded wait turns a lock still held into a failure here, where get() alone would block
    // without end.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(other.get(), PF_Err_NONE);
}

}  // namespace
}  // namespace effect::testing
