// Frames after the first reuse the memory the one before freed: their surfaces
// and worlds are not mapped and faulted in afresh.
#include <sys/resource.h>

#include "module_fixture.h"

namespace effect::testing {
namespace {

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

TEST_F(ModuleTest, LaterFramesFaultInNoFreshPages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps its own pages";
#endif
    // Float worlds of 1080p are larger than the largest block the allocator would
    // otherwise keep for reuse.
    applyTo(shapeLayer(1920, 1080, {"M 100 100 C 900 0 1200 1000 1900 900"}));
    services().settings().pixelFormat = PF_PixelFormat_ARGB128;
    set(paramMask, number(1));
    set(paramOriginalPathEnable, number(1));
    // The first frames settle what the process keeps; from then on every frame finds it.
    for (int warm = 0; warm < 4; ++warm) ASSERT_EQ(host->render(0).err, PF_Err_NONE);
    const long before = minorFaults();
    const emulator::RenderResult later = host->render(0);
    const long faults = minorFaults() - before;
    ASSERT_EQ(later.err, PF_Err_NONE);
    // One float world alone is 8,000 pages; the frame makes three and three surfaces.
    const long worldPages = static_cast<long>(later.output.world().rowbytes) * 1080 / 4096;
    EXPECT_LT(faults, worldPages / 4) << faults << " pages faulted in, " << worldPages << " in one world";
}

}  // namespace
}  // namespace effect::testing
