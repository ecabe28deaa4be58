// The studio edits what the scene file says: a "Mask": "all" entry is one
// panel whose changes reach every mask and save back as "all"; each entry of
// an "effects" list can be picked, changed and saved.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "studio/request_error.h"
#include "studio/studio_session.h"

namespace studio::testing {
namespace {

using scene::Json;

const char* const threeMasks = R"("width": 120, "height": 80, "frames": [0, 20],
  "layer": {"type": "shape", "masks": [{"path": "M 10 10 L 50 10 L 50 40 Z"}, {"path": "M 70 20 L 110 30"},
                                       {"path": "M 20 60 L 60 60 L 60 75 Z"}]})";

SceneOrigin originOf(const std::string& text) { return {"", text, "scene.json", ".", "scene", {}}; }

const Json* itemAt(const Json& items, const std::string& path) {
    for (const Json& item : items) {
        if (item.value("path", "") == path) return &item;
        if (item.contains("children"))
            if (const Json* found = itemAt(item["children"], path)) return found;
    }
    return nullptr;
}

int indexOf(const Json& panel, const std::string& path) {
    const Json* item = itemAt(panel, path);
    return item ? (*item)["index"].get<int>() : 0;
}

// What the saved text renders, as a fresh session (the command's renderer) shows it.
std::string renderedPixels(const std::string& text, long frame) {
    StudioSession fresh(originOf(text), KNOTWISP_MODULE_PATH);
    return fresh.frame(frame).pixels;
}

TEST(StudioEntries, AllMasksIsOnePanelForEveryMask) {
    const std::string text = std::string("{") + threeMasks +
                             R"(, "effect": {"Mask": "all", "Animation > Enable": true, "Animation > Completion": 60}})";
    StudioSession session(originOf(text), KNOTWISP_MODULE_PATH);
    const Json described = session.describe();
    EXPECT_EQ(described["entries"], Json::parse(R"([{"path": "effect", "masks": 3}])"));
    const Json& panel = described["panel"];
    ASSERT_NE(itemAt(panel, "Mask"), nullptr);
    EXPECT_EQ((*itemAt(panel, "Mask")).value("allMasks", false), true);

    const int size = indexOf(panel, "Vertices > Size");
    const int mask = indexOf(panel, "Mask");
    const Json shown = session.change(Json{{"param", size}, {"frame", 5}, {"value", 11}});
    EXPECT_EQ((*itemAt(shown, "Vertices > Size"))["value"], 11);
    try {
        session.change(Json{{"param", mask}, {"frame", 5}, {"value", 2}});
        ADD_FAILURE() << "an \"all\" entry took one mask";
    } catch (const RequestError& e) {
        EXPECT_EQ(e.status(), 422);
        EXPECT_NE(std::string(e.what()).find("draws all 3 masks"), std::string::npos) << e.what();
    }

    const Json saved = Json::parse(session.sceneText());
    EXPECT_EQ(saved["effect"]["Mask"], "all");
    EXPECT_EQ(saved["effect"]["Vertices > Size"], 11);
    for (const long frame : {0L, 10L})
        EXPECT_EQ(session.frame(frame).pixels, renderedPixels(session.sceneText(), frame))
            << "frame " << frame << ": the page shows what the saved file renders";
}

TEST(StudioEntries, EveryEntryOfAListCanBeChangedAndSaved) {
    const std::string text = std::string("{") + threeMasks + R"(, "effects": [
      {"Mask": "all", "Vertices > Size": 4},
      {"Mask": 2, "Vertices > Style": "Square"}]})";
    StudioSession session(originOf(text), KNOTWISP_MODULE_PATH);
    const Json described = session.describe();
    EXPECT_EQ(described["entries"], Json::parse(R"([{"path": "effects[0]", "masks": 3}, {"path": "effects[1]", "masks": 0}])"));
    const Json second = session.panel(0, 1);
    EXPECT_FALSE((*itemAt(second, "Mask")).contains("allMasks"));
    EXPECT_EQ((*itemAt(second, "Vertices > Style"))["value"], "Square");

    const int size = indexOf(second, "Vertices > Size");
    const int mask = indexOf(second, "Mask");
    session.change(Json{{"entry", 1}, {"param", size}, {"frame", 0}, {"value", 9}});
    session.change(Json{{"entry", 1}, {"param", mask}, {"frame", 0}, {"value", 3}});
    session.change(Json{{"entry", 0}, {"param", size}, {"frame", 0}, {"value", 7}});
    EXPECT_EQ((*itemAt(session.panel(0, 0), "Vertices > Size"))["value"], 7);
    EXPECT_EQ((*itemAt(session.panel(0, 1), "Vertices > Size"))["value"], 9);

    const Json saved = Json::parse(session.sceneText());
    EXPECT_EQ(saved["effects"][0], Json::parse(R"({"Mask": "all", "Vertices > Size": 7})"));
    EXPECT_EQ(saved["effects"][1], Json::parse(R"({"Mask": 3, "Vertices > Style": "Square", "Vertices > Size": 9})"));
    EXPECT_EQ(session.frame(0).pixels, renderedPixels(session.sceneText(), 0));

    const struct {
        Json entry;
        int status;
    } refused[] = {{2, 404}, {-1, 404}, {"first", 400}};
    for (const auto& c : refused) {
        try {
            session.change(Json{{"entry", c.entry}, {"param", size}, {"frame", 0}, {"value", 5}});
            ADD_FAILURE() << "entry " << c.entry.dump() << " was taken";
        } catch (const RequestError& e) {
            EXPECT_EQ(e.status(), c.status) << c.entry.dump() << ": " << e.what();
        }
    }
    EXPECT_THROW(session.panel(0, 2), RequestError);
    EXPECT_EQ(Json::parse(session.sceneText()), saved) << "a refused change changed the scene";
}

}  // namespace
}  // namespace studio::testing
