// The file names `knotwisp new` makes from a name: the user's letters kept,
// accented or not.
#include <gtest/gtest.h>

#include <string>

#include "scene/scene_name.h"

namespace cli::testing {
namespace {

TEST(SceneName, KeepsTheLettersOfTheName) {
    const struct {
        std::string typed, name;
    } cases[] = {
        {"Hello, World", "hello-world"},
        {"Zoë Ñúñez", "zoe-nunez"},
        {"Straße", "strasse"},
        {"Łódź 2027", "lodz-2027"},
        {"Ærø × Œuvre", "aero-oeuvre"},
        {"東京", "scene"},
        {"Ana 東京", "ana"},
        {"\xff\xfe broken", "broken"},
        {"---", "scene"},
        {"an extraordinarily long name for a logo", "an-extraordinarily-long-name-for"},
    };
    for (const auto& c : cases) EXPECT_EQ(scene::sceneNameFor(c.typed), c.name) << c.typed;
}

}  // namespace
}  // namespace cli::testing
