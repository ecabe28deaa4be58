// A composite split over the iteration threads against one on a single thread.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "emulator/iteration_pool.h"
#include "emulator/worlds/compositing.h"
#include "emulator/worlds/owned_world.h"

namespace emulator::testing {
namespace {

// A large composite over four threads gives the bytes of the same composite on one.
TEST(IntegerComposite, SplitOverThreadsGivesTheSameWorld) {
    IterationPool pool(4);
    for (PF_PixelFormat format : {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
        SCOPED_TRACE(format);
        const OwnedWorld src = OwnedWorld::create(701, 333, format, false);
        const OwnedWorld dst = OwnedWorld::create(640, 360, format, false);
        OwnedWorld one = dst.clone(), many = dst.clone();
        const PF_CompositeMode mode{PF_Xfer_BEHIND, 0, 200, false, 0};
        const PF_Rect rect{20, 10, 680, 320};
        ASSERT_EQ(PF_Err_NONE, transferRect(src.world(), format, &rect, mode, PF_MF_Alpha_STRAIGHT, -5, 7, one.world(),
                                            format));
        ASSERT_EQ(PF_Err_NONE, transferRect(src.world(), format, &rect, mode, PF_MF_Alpha_STRAIGHT, -5, 7,
                                            many.world(), format, &pool));
        const std::size_t bytes = static_cast<std::size_t>(dst.world().rowbytes) * dst.height();
        EXPECT_EQ(0, std::memcmp(one.world().data, many.world().data, bytes));
    }
}

}  // namespace
}  // namespace emulator::testing
