// The studio's HTTP interface through a real client: what it serves, what it
// refuses, and that a bad request changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/command_run.h"
#include "cli/temp_folder.h"
#include "studio_process.h"

namespace studio::testing {
namespace {

using cli::testing::TempFolder;

// Starts a studio on a copy of the example for each test, so changes made by one test do not reach
// the next. `opened` keeps the answer to the opening request, which holds the panel before any
// change.
class StudioHttp : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(example("closed-mask.json"), folder.file("scene.json"));
        studio = std::make_unique<StudioProcess>(std::vector<std::string>{"scene.json"}, folder.file(""));
        session = studio->openSession(&opened);
    }
    std::string api(const std::string& what) const { return "/api/sessions/" + session + "/" + what; }

    TempFolder folder;
    std::unique_ptr<StudioProcess> studio;
    std::string session;
    Json opened;
};

TEST_F(StudioHttp, OpensTheSceneWithItsPanel) {
    EXPECT_EQ(opened["width"], 640);
    EXPECT_EQ(opened["height"], 480);
    EXPECT_EQ(opened["frames"], Json::array({0, 29}));
    EXPECT_EQ(opened["fps"], 30);
    const Json* size = findParam(opened["panel"], 5);
    ASSERT_TRUE(size);
    EXPECT_EQ((*size)["path"], "Vertices > Size");
    EXPECT_EQ((*size)["value"], 9);
    // The slider stops at 20 while values up to 100 are accepted; the refusal of 250 in the
    // bad-request test uses the wider limit.
    EXPECT_EQ((*size)["sliderMax"], 20);
    EXPECT_EQ((*size)["validMax"], 100);
    const Json* completion = findParam(opened["panel"], 39);
    ASSERT_TRUE(completion);
    EXPECT_EQ((*completion)["keyframes"], Json::array({0, 29}));
    EXPECT_EQ((*completion)["percent"], true);
}

TEST_F(StudioHttp, ServesOnlyItsOwnFiles) {
    struct Case {
        const char* path;
        int status;
    };
    const Case cases[] = {{"/", 200},
                          {"/index.html", 200},
                          {"/../CMakeLists.txt", 404},
                          {"/%2e%2e/%2e%2e/etc/passwd", 404},
                          {"/..%2fscene.json", 404},
                          {"/scene.json", 404},
                          {"/api/nothing", 404}};
    auto client = studio->client();
    for (const Case& c : cases) {
        const auto r = client->Get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, c.status) << c.path;
        // Looks for a piece of scene text, since a 404 could still carry a file's content in its
        // body.
        if (c.status == 404) {
            EXPECT_EQ(r->body.find("\"name\": \"closed-mask\""), std::string::npos) << c.path;
        }
    }
    const auto page = client->Get("/");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
}

TEST_F(StudioHttp, RefusesRequestsNotAddressedToItself) {
    struct Case {
        std::string host;
        std::string origin;  // empty: none sent
        int status;
        std::string secondHost = "";  // a second Host header; empty: none
    };
    const std::string port = std::to_string(studio->port());
    const Case cases[] = {
        {studio->host(), "", 400, "evil.example:" + port},  // two names: which one is it addressed to?
        {studio->host(), "", 400, studio->host()},
        {studio->host(), "", 200},
        {"localhost:" + port, "http://localhost:" + port, 200},
        {studio->host(), "http://" + studio->host(), 200},
        {"evil.example:" + port, "", 403},              // a name rebound to this machine
        {"127.0.0.1:" + std::to_string(studio->port() + 1), "", 403},
        {studio->host(), "http://evil.example", 403},    // another page driving it
        {studio->host(), "null", 403},
        {studio->host(), "https://" + studio->host(), 403},
    };
    for (const Case& c : cases) {
        httplib::Headers headers{{"Host", c.host}};
        if (!c.secondHost.empty()) headers.emplace("Host", c.secondHost);
        if (!c.origin.empty()) headers.emplace("Origin", c.origin);
        auto client = studio->client();
        const auto r = client->Get(api("panel?frame=0").c_str(), headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << c.host << " / " << c.origin;
        if (c.status == 403) {
            EXPECT_NE(r->body.find("refused"), std::string::npos) << r->body;
        }
        if (c.status == 400) {
            EXPECT_NE(r->body.find("one Host header"), std::string::npos) << r->body;
        }
        const auto change = client->Post(api("change").c_str(), headers,
                                          R"({"param": 5, "frame": 0, "value": 13})", "application/json");
        ASSERT_TRUE(change);
        EXPECT_EQ(change->status, c.status) << c.host << " / " << c.origin;
    }
}

TEST_F(StudioHttp, BadRequestsGetAClearMessageAndChangeNothing) {
    struct Case {
        const char* name;
        std::string path;
        std::string body;
        const char* contentType;
        int status;
        std::string message;  // a part of the error
    };
    const std::string big(70 * 1024, ' ');
    const Case cases[] = {
        {"malformed JSON", api("change"), R"({"param": 5, "frame": 0, "value": )", "application/json", 400,
         "malformed JSON"},
        {"no value", api("change"), R"({"param": 5, "frame": 0})", "application/json", 400, "one of"},
        {"two edits", api("change"), R"({"param": 39, "frame": 0, "value": 3, "delete": [0]})", "application/json",
         400, "one of"},
        {"no key there", api("change"), R"({"param": 39, "frame": 0, "move": {"from": [10], "to": [20]}})",
         "application/json", 422, "no keyframe at frame 10"},
        {"moved outside the scene", api("change"), R"({"param": 39, "frame": 0, "move": {"from": [29], "to": [30]}})",
         "application/json", 422, "outside the scene's frames 0 to 29"},
        {"moved to a part frame", api("change"), R"({"param": 39, "frame": 0, "move": {"from": [29], "to": [20.5]}})",
         "application/json", 400, "whole frame"},
        {"two keys to one frame", api("change"),
         R"({"param": 39, "frame": 0, "move": {"from": [0, 29], "to": [5, 5]}})", "application/json", 400, "twice"},
        {"keys of a still setting", api("change"), R"({"param": 5, "frame": 0, "delete": [0]})", "application/json",
         422, "has no keyframes"},
        {"not an interpolation", api("change"),
         R"({"param": 39, "frame": 0, "interpolation": {"at": [0], "to": "bounce"}})", "application/json", 400,
         "\"bounce\" is not an interpolation"},
        {"a setting the scene cannot hold", api("change"), R"({"param": 5, "frame": 0, "setting": {"keyframes": []}})",
         "application/json", 422, "Vertices > Size"},
        {"unknown parameter", api("change"), R"({"param": 99, "frame": 0, "value": 1})", "application/json", 404,
         "no parameter 99"},
        {"a group", api("change"), R"({"param": 3, "frame": 0, "value": 1})", "application/json", 404,
         "no parameter 3"},
        {"value out of range", api("change"), R"({"param": 5, "frame": 0, "value": 250})", "application/json", 422,
         "scene.json: effect.\"Vertices > Size\": 250 is outside 0 to 100"},
        {"not a choice", api("change"), R"({"param": 4, "frame": 0, "value": "Star"})", "application/json", 422,
         "\"Star\" is not a choice"},
        {"a separator", api("change"), R"({"param": 4, "frame": 0, "value": 2})", "application/json", 422,
         "separator"},
        {"not a colour", api("change"), R"({"param": 6, "frame": 0, "value": "orangey"})", "application/json", 422,
         "not a colour"},
        {"no such mask", api("change"), R"({"param": 2, "frame": 0, "value": 2})", "application/json", 422,
         "outside 1 to 1"},
        {"cannot be keyframed", api("change"), R"({"param": 38, "frame": 0, "animate": true})", "application/json",
         422, "cannot be keyframed"},
        {"frame outside the scene", api("change"), R"({"param": 5, "frame": 30, "value": 3})", "application/json",
         422, "outside the scene's frames 0 to 29"},
        {"not JSON", api("change"), "param=5", "application/x-www-form-urlencoded", 415, "application/json"},
        {"too large", api("change"), big, "application/json", 413, "larger than"},
        {"ended session", "/api/sessions/0123456789abcdef/change", R"({"param": 5, "frame": 0, "value": 3})",
         "application/json", 404, "reload the page"},
        {"an index that wraps to one", api("change"), R"({"param": 4294967301, "frame": 0, "value": 3})",
         "application/json", 404, "no parameter 4294967301"},
        {"a number too large", api("change"), R"({"param": 5, "frame": 0, "value": 1e400})", "application/json",
         400, "1e400 is too large for a number"},
        {"not UTF-8", api("change"), "{\"param\": 5, \"frame\": 0, \"value\": \"\xff\"}", "application/json", 400,
         "not UTF-8 text (byte 36)"},
        {"a line break in a name", api("save"), R"({"name": "two\nlines"})", "application/json", 400,
         "\"two\\nlines\" holds a control character"},
        {"a NUL in a name", api("save"), R"({"name": "cut\u0000short"})", "application/json", 400,
         "\"cut\\u0000short\" holds a control character"},
    };
    auto client = studio->client();
    const std::string before = client->Get(api("panel?frame=12").c_str())->body;
    for (const Case& c : cases) {
        const auto r = client->Post(c.path.c_str(), c.body, c.contentType);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, c.status) << c.name << ": " << r->body;
        ASSERT_EQ(r->get_header_value("Content-Type"), "application/json") << c.name;
        const std::string error = Json::parse(r->body).value("error", "");
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(r->has_header("EXCEPTION_WHAT")) << c.name;
    }
    EXPECT_EQ(client->Get(api("panel?frame=12").c_str())->body, before);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"scene.json"}) << "a refused Save As writes nothing";

    struct FrameCase {
        const char* query;
        int status;
    };
    for (const FrameCase& f : {FrameCase{"frame=30", 422}, FrameCase{"frame=-1", 422}, FrameCase{"frame=1x", 400},
                               FrameCase{"", 400}}) {
        const auto r = client->Get(api(std::string("frame?") + f.query).c_str());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, f.status) << f.query << ": " << r->body;
    }
}

TEST_F(StudioHttp, AChangeUpdatesThePanelAsTheEffectDoes) {
    auto client = studio->client();
    // Returns the panel of the answer. It uses EXPECT because ASSERT cannot be used in a lambda
    // that returns a value.
    auto change = [&](const std::string& body) {
        const auto r = client->Post(api("change").c_str(), body, "application/json");
        EXPECT_EQ(r->status, 200) << r->body;
        return Json::parse(r->body)["panel"];
    };
    // Two Completion keyframes: Stagger editable; Order Modifier waits for a stagger.
    EXPECT_FALSE((*findParam(opened["panel"], 40))["disabled"]);
    EXPECT_EQ((*findParam(opened["panel"], 41))["name"], "Order Modifier (Needs Stagger)");
    // A stagger of 2 is enough to enable param 41 and drop "(Needs Stagger)" from its label.
    Json panel = change(R"({"param": 40, "frame": 0, "value": 2})");
    EXPECT_FALSE((*findParam(panel, 41))["disabled"]);
    EXPECT_EQ((*findParam(panel, 41))["name"], "Order Modifider");

    // Animation off hides Original Path > Animate; Inherit Handle Color on hides Caps > Color.
    panel = change(R"({"param": 38, "frame": 0, "value": false})");
    EXPECT_TRUE((*findParam(panel, 31))["hidden"]);
    panel = change(R"({"param": 23, "frame": 0, "value": true})");
    EXPECT_TRUE((*findParam(panel, 24))["hidden"]);
}

TEST_F(StudioHttp, ChangingAtAKeyframeChangesItElsewhereAddsOne) {
    auto client = studio->client();
    // Returns param 39 from the answer whatever parameter the body changed, so checks on param 5
    // below read the panel separately.
    auto completion = [&](const std::string& body) {
        const auto r = client->Post(api("change").c_str(), body, "application/json");
        EXPECT_EQ(r->status, 200) << r->body;
        return *findParam(Json::parse(r->body)["panel"], 39);
    };
    Json c = completion(R"({"param": 39, "frame": 29, "value": 89})");
    // Frame 29 already has a keyframe, so its value changes and the list stays the same.
    EXPECT_EQ(c["keyframes"], Json::array({0, 29}));
    EXPECT_EQ(c["value"], 89);
    c = completion(R"({"param": 39, "frame": 10, "value": 70})");
    EXPECT_EQ(c["keyframes"], Json::array({0, 10, 29}));
    EXPECT_EQ(c["value"], 70);
    const auto at20 = Json::parse(client->Get(api("panel?frame=20").c_str())->body);
    // The value rises 19 over 19 frames, one a frame, so ten frames after 70 it is 80; NEAR allows
    // for rounding.
    EXPECT_NEAR((*findParam(at20["panel"], 39))["value"].get<double>(), 80, 1e-9);  // from 70 at 10 to 89 at 29

    // Animating a still parameter keeps its value as the first keyframe; off keeps the value at that frame.
    c = completion(R"({"param": 5, "frame": 4, "animate": true})");
    const Json size = *findParam(Json::parse(client->Get(api("panel?frame=4").c_str())->body)["panel"], 5);
    EXPECT_EQ(size["keyframes"], Json::array({4}));
    EXPECT_EQ(size["value"], 9);
    completion(R"({"param": 39, "frame": 20, "animate": false})");
    // Read at frame 0, not at 20 where the animation was turned off, to show that the value kept
    // from frame 20 now holds at other frames too.
    const Json still = *findParam(Json::parse(client->Get(api("panel?frame=0").c_str())->body)["panel"], 39);
    EXPECT_EQ(still["keyframes"], Json::array());
    EXPECT_NEAR(still["value"].get<double>(), 80, 1e-9);
}

// Each step edits the keys the one before left, as a user working on the rows does.
TEST_F(StudioHttp, KeyframesMoveCopyDeleteAndTakeAnInterpolation) {
    auto client = studio->client();
    struct Step {
        const char* edit;
        const char* setting;  // Completion's setting after it
        const char* keys;     // and the keys' sides, as the page draws them
    };
    const Step steps[] = {
        {R"("move": {"from": [29], "to": [20]})", R"({"keyframes": [[0, 0], [20, 100]]})",
         R"([{"frame": 0, "in": "linear", "out": "linear"}, {"frame": 20, "in": "linear", "out": "linear"}])"},
        {R"("interpolation": {"at": [20], "to": "ease"})",
         R"({"keyframes": [[0, 0], [20, 100, {"interpolation": "ease"}]]})",
         R"([{"frame": 0, "in": "linear", "out": "linear"}, {"frame": 20, "in": "ease", "out": "ease"}])"},
        {R"("copy": {"from": [20], "to": [25]})",
         R"({"keyframes": [[0, 0], [20, 100, {"interpolation": "ease"}], [25, 100, {"interpolation": "ease"}]]})",
         nullptr},
        {R"("move": {"from": [0, 25], "to": [5, 20]})",  // onto a key: it replaces that key
         R"({"keyframes": [[5, 0], [20, 100, {"interpolation": "ease"}]]})", nullptr},
        {R"("interpolation": {"at": [5, 20], "to": "hold"})",
         R"({"keyframes": [[5, 0, {"interpolation": "hold"}], [20, 100, {"interpolation": "hold"}]]})",
         R"([{"frame": 5, "in": "linear", "out": "hold"}, {"frame": 20, "in": "linear", "out": "hold"}])"},
        {R"("interpolation": {"at": [5], "to": "linear"})",
         R"({"keyframes": [[5, 0], [20, 100, {"interpolation": "hold"}]]})", nullptr},
        {R"("delete": [20])", R"({"keyframes": [[5, 0]]})", R"([{"frame": 5, "in": "linear", "out": "linear"}])"},
        {R"("delete": [5])", "0", "[]"},  // the last key gone: the value at the frame stays
        {R"("setting": {"keyframes": [[0, 0], [29, 100]]})", R"({"keyframes": [[0, 0], [29, 100]]})", nullptr},
    };
    for (const Step& step : steps) {
        const auto r = client->Post(api("change").c_str(),
                                    std::string(R"({"param": 39, "frame": 3, )") + step.edit + "}", "application/json");
        ASSERT_EQ(r->status, 200) << step.edit << ": " << r->body;
        const Json completion = *findParam(Json::parse(r->body)["panel"], 39);
        EXPECT_EQ(completion["setting"], Json::parse(step.setting)) << step.edit;
        if (step.keys) {
            EXPECT_EQ(completion["keys"], Json::parse(step.keys)) << step.edit;
        }
    }
}

TEST_F(StudioHttp, TellsWhenTheSceneFileChangedOutsideThePage) {
    auto client = studio->client();
    auto changed = [&] { return Json::parse(client->Get(api("disk").c_str())->body)["changed"].get<bool>(); };
    EXPECT_FALSE(changed());

    // Saved by the page: not a change from outside.
    ASSERT_EQ(client->Post(api("change").c_str(), R"({"param": 5, "frame": 0, "value": 12})", "application/json")
                  ->status, 200);
    ASSERT_EQ(client->Post(api("save").c_str(), "{}", "application/json")->status, 200);
    EXPECT_FALSE(changed());

    // Written again with the same text: the stamp moved, the scene did not.
    const std::string saved = cli::testing::readFile(folder.file("scene.json"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cli::testing::writeFile(folder.file("scene.json"), saved);
    EXPECT_FALSE(changed());

    cli::testing::writeFile(folder.file("scene.json"), saved + "\n");
    EXPECT_TRUE(changed());
    std::filesystem::remove(folder.file("scene.json"));
    const Json gone = Json::parse(client->Get(api("disk").c_str())->body);
    EXPECT_TRUE(gone["changed"]);
    EXPECT_TRUE(gone["missing"]);
}

// Undo sends the setting a parameter had before, and null is "none": the
// parameter is at its default again and Save leaves it out, as the file did.
TEST_F(StudioHttp, ASettingOfNoneIsTheDefaultAndSaveLeavesItOut) {
    auto client = studio->client();
    auto change = [&](const std::string& body) {
        const auto r = client->Post(api("change").c_str(), body, "application/json");
        EXPECT_EQ(r->status, 200) << body << ": " << r->body;
        return Json::parse(r->body)["panel"];
    };
    const std::string original = cli::testing::readFile(folder.file("scene.json"));
    // Handles > Width (16) and Stagger (40) are not in the file; Vertices > Size (5) is.
    EXPECT_EQ((*findParam(opened["panel"], 16))["setting"], nullptr);
    EXPECT_EQ((*findParam(opened["panel"], 5))["setting"], 9);

    EXPECT_EQ((*findParam(change(R"({"param": 16, "frame": 0, "value": 7})"), 16))["setting"], 7);
    change(R"({"param": 40, "frame": 3, "animate": true})");
    Json panel = change(R"({"param": 16, "frame": 0, "setting": null})");
    EXPECT_EQ((*findParam(panel, 16))["setting"], nullptr);
    EXPECT_EQ((*findParam(panel, 16))["value"], 3) << "the default";
    panel = change(R"({"param": 40, "frame": 3, "setting": null})");
    EXPECT_EQ((*findParam(panel, 40))["keyframes"], Json::array());
    EXPECT_EQ((*findParam(panel, 40))["value"], 0);
    ASSERT_EQ(client->Post(api("save").c_str(), "{}", "application/json")->status, 200);
    EXPECT_EQ(cli::testing::readFile(folder.file("scene.json")), original);

    // A setting the file has, taken away: gone from the file, the rest as written.
    panel = change(R"({"param": 5, "frame": 0, "setting": null})");
    EXPECT_EQ((*findParam(panel, 5))["value"], 5);
    ASSERT_EQ(client->Post(api("save").c_str(), "{}", "application/json")->status, 200);
    const std::string saved = cli::testing::readFile(folder.file("scene.json"));
    EXPECT_FALSE(Json::parse(saved)["effect"].contains("Vertices > Size")) << saved;
    const std::string line = "    \"Vertices > Size\": 9,\n";
    EXPECT_EQ(saved, std::string(original).erase(original.find(line), line.size()));
}

TEST_F(StudioHttp, AFrameAskedForWithAChangeStillOnItsWayShowsTheChange) {
    // `after` gives the number of changes the frame must include: 0 asks for the frame at once, 1
    // waits for the first change. A client is taken for each call, since the early request and the
    // change are under way at the same time.
    auto frame = [&](int after) {
        return studio->client()->Get(api("frame?frame=12&after=" + std::to_string(after)).c_str())->body;
    };
    const std::string before = frame(0);
    std::string pipelined;
    std::thread early([&] { pipelined = frame(1); });  // sent before the change arrives
    // Gives the early request time to reach the studio first. If it came late the test would still
    // pass, but without having waited for the change.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto r = studio->client()->Post(api("change").c_str(), R"({"param": 5, "frame": 12, "value": 16})",
                                          "application/json");
    // Joined before the ASSERT, which may return: destroying a joinable thread ends the program.
    // The join also makes `pipelined` ready to read.
    early.join();
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_NE(pipelined, before);
    EXPECT_EQ(pipelined, frame(1));
}

}  // namespace
}  // namespace studio::testing
