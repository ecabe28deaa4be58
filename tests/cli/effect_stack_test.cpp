// Several effect instances over one layer: each sees the one before it, the
// one-instance forms agree, "Mask": "all" is one instance per mask, and bad
// instances are named by their place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/stack_render.h"
#include "scene/effect_stack.h"
#include "platform/input_error.h"

namespace cli::testing {
namespace {

// Two single-vertex-mark masks far apart on a transparent 64 x 48 layer.
std::string sceneWith(const std::string& effects) {
    // The caller passes a whole member, such as "effect": {...} or "effects": [...], without a
    // trailing comma; the closing brace of the scene is added here.
    return R"({"width": 64, "height": 48, "layer": {"type": "shape",
      "masks": [{"path": "M 10 10 L 12 10"}, {"path": "M 50 40 L 52 40"}]}, )" + effects + "}";
}

scene::Scene scene(const std::string& text) { return scene::parseScene(text, "scene.json", ".", "scene"); }

int alphaAt(const emulator::OwnedWorld& w, int x, int y) { return w.at<PF_Pixel>(x, y).alpha; }

// A piece of a settings object without braces, to be placed after the "Mask" member.
const char* const markSettings = R"("Vertices > Size": 6, "Handles > Enable": false)";

TEST(EffectStack, EachInstanceDrawsOverTheOneBefore) {
    const auto first = renderFrame(sceneWith(std::string(R"("effect": {"Mask": 1, )") + markSettings + "}"));
    EXPECT_GT(alphaAt(first, 10, 10), 200);
    // Mask 1 alone leaves the second mask's place empty, so the alpha found there later can only
    // come from the second instance.
    EXPECT_EQ(alphaAt(first, 50, 40), 0);

    const auto both = renderFrame(sceneWith(std::string(R"("effects": [{"Mask": 1, )") + markSettings +
                                            R"(}, {"Mask": 2, )" + markSettings + "}]"));
    EXPECT_GT(alphaAt(both, 10, 10), 200) << "the second instance lost the first one's marks";
    EXPECT_GT(alphaAt(both, 50, 40), 200);
}

TEST(EffectStack, TheOneInstanceFormsAgree) {
    // Both forms are built from this one text, so only the wrapping differs.
    const std::string settings = std::string(R"({"Mask": 2, )") + markSettings + "}";
    EXPECT_TRUE(sameBytes(renderFrame(sceneWith(R"("effect": )" + settings)),
                          renderFrame(sceneWith(R"("effects": [)" + settings + "]"))));
}

TEST(EffectStack, AllMasksIsOneInstancePerMaskInOrder) {
    const scene::Scene all = scene(sceneWith(std::string(R"("effects": [{"Mask": "all", )") + markSettings + "}]"));
    ASSERT_EQ(all.effects.size(), 2u);
    EXPECT_EQ((*all.effects[0].settings)["Mask"], 1);
    EXPECT_EQ((*all.effects[1].settings)["Mask"], 2);
    EXPECT_EQ(all.effects[1].title, "effects[0], mask 2");
    EXPECT_EQ(all.effects[1].allMask, 2u);
    EXPECT_EQ(all.effects[1].allMasks, 2u);
    EXPECT_TRUE(sameBytes(renderFrame(sceneWith(std::string(R"("effect": {"Mask": "all", )") + markSettings + "}")),
                          renderFrame(sceneWith(std::string(R"("effects": [{"Mask": "all", )") + markSettings + "}]"))));
}

TEST(EffectStack, BadInstancesAreNamedByTheirPlace) {
    const struct {
        std::string scene;
        std::string message;
    } cases[] = {
        {sceneWith(R"("effect": {}, "effects": [{}])"),
         "scene.json: effects: a scene gives \"effect\" (one instance) or \"effects\" (a list), not both"},
        {sceneWith(R"("effects": [])"), "scene.json: effects: a list of 0 items; expected a list of effect instances"},
        {sceneWith(R"("effects": [{}, 3])"), "scene.json: effects[1]: 3 is a whole number; expected an object"},
        {R"({"width": 8, "height": 8, "layer": {"type": "shape"}, "effects": [{"Mask": "all"}]})",
         "scene.json: effects[0].Mask: \"all\" masks of a layer that has none"},
    };
    for (const auto& c : cases) {
        try {
            scene(c.scene);
            ADD_FAILURE() << "no error for " << c.scene;
        } catch (const platform::InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    const scene::Scene unknown = scene(sceneWith(R"("effects": [{}, {"Vertices > Sise": 3}])"));
    try {
        scene::EffectStack stack(KNOTWISP_MODULE_PATH, unknown, 1);
        ADD_FAILURE() << "no error for an unknown parameter";
    } catch (const platform::InputError& e) {
        EXPECT_NE(std::string(e.what()).find("scene.json: effects[1].\"Vertices > Sise\": the effect has no parameter"),
                  std::string::npos)
            << e.what();
    }
}

// A long render keeps no record of earlier frames' host calls: what the host
// holds after a frame does not grow with the frames rendered.
TEST(EffectStack, KeepsNoCallsOfEarlierFrames) {
    const scene::Scene s = scene(sceneWith(R"("effects": [{"Mask": 1}, {"Mask": 2}])"));
    scene::EffectStack stack(KNOTWISP_MODULE_PATH, s, 1);
    for (long frame = 0; frame < 3; ++frame) {
        stack.render(frame);
        for (std::size_t i = 0; i < stack.size(); ++i)
            EXPECT_EQ(stack.host(i).services().callLog().size(), 0u) << "frame " << frame << ", instance " << i;
    }
}

}  // namespace
}  // namespace cli::testing
