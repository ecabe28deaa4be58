// Renders and changes take turns on a session's host; a newer frame request
// supersedes an older one still waiting, never the one rendering.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "studio/host_turns.h"

namespace studio::testing {
namespace {

using std::chrono_literals::operator""ms;

// Waits, boundedly, until `done` holds.
template <typename Predicate>
bool eventually(Predicate done) {
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(1ms);
    return done();
}

TEST(HostTurns, ANewerFrameRequestSupersedesTheOneWaiting) {
    studio::HostTurns turns;
    std::atomic<int> outcomeOfSecond{-1}, outcomeOfThird{-1};
    std::thread second, third;
    {
        const studio::HostTurns::Turn rendering = turns.forFrame();
        ASSERT_TRUE(rendering.granted());
        second = std::thread([&] { outcomeOfSecond = turns.forFrame().granted(); });
        // The second is waiting; the third arrives and the second gives up at once.
        std::this_thread::sleep_for(20ms);
        third = std::thread([&] { outcomeOfThird = turns.forFrame().granted(); });
        ASSERT_TRUE(eventually([&] { return outcomeOfSecond != -1; }));
        EXPECT_EQ(outcomeOfSecond, 0);
        EXPECT_EQ(outcomeOfThird, -1) << "the third must wait for the render in progress";
    }
    second.join();
    third.join();
    EXPECT_EQ(outcomeOfThird, 1);
}

TEST(HostTurns, AChangeWaitsForTheRenderAndIsNeverSuperseded) {
    studio::HostTurns turns;
    std::atomic<bool> changed{false};
    std::thread change, later;
    {
        const studio::HostTurns::Turn rendering = turns.forFrame();
        change = std::thread([&] {
            const studio::HostTurns::Turn turn = turns.forChange();
            changed = turn.granted();
        });
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(changed);
        later = std::thread([&] { (void)turns.forFrame(); });  // a later frame request
        std::this_thread::sleep_for(20ms);
    }
    change.join();
    later.join();
    EXPECT_TRUE(changed);
}

}  // namespace
}  // namespace studio::testing
