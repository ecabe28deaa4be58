// A session's hosts live as long as its page, through thousands of frames and
// changes: what a host keeps for the checks of one command must not pile up.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "studio/request_error.h"
#include "studio/studio_session.h"

namespace studio::testing {
namespace {

using scene::Json;

int paramIndex(const Json& items, const std::string& path) {
    for (const Json& item : items) {
        if (item.value("path", "") == path) return item["index"].get<int>();
        if (item.contains("children"))
            if (const int found = paramIndex(item["children"], path)) return found;
    }
    return 0;
}

TEST(StudioSession, KeepsNoHostCallsFromOneTurnToTheNext) {
    StudioSession session(SceneOrigin::of("", KNOTWISP_MODULE_PATH), KNOTWISP_MODULE_PATH);
    const int size = paramIndex(session.describe()["panel"], "Vertices > Size");
    ASSERT_GT(size, 0);
    EXPECT_EQ(session.loggedCalls(), 0u) << "after opening";
    for (long frame = 0; frame < 3; ++frame) {
        session.frame(frame);
        EXPECT_EQ(session.loggedCalls(), 0u) << "after frame " << frame;
    }
    session.change(Json{{"param", size}, {"frame", 0}, {"value", 12}});
    EXPECT_EQ(session.loggedCalls(), 0u) << "after a change";
    EXPECT_THROW(session.change(Json{{"param", size}, {"frame", 0}, {"value", 250}}), RequestError);
    EXPECT_EQ(session.loggedCalls(), 0u) << "after a refused change";
}

}  // namespace
}  // namespace studio::testing
