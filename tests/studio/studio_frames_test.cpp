// What the studio renders, saves and writes: a served frame is the command's
// frame for the same scene and values, a save keeps the file as it was but for
// the changed settings, and Render writes the sequence `knotwisp render` would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/command_run.h"
#include "support/image_reader.h"
#include "cli/temp_folder.h"
#include "studio_process.h"

namespace studio::testing {
namespace {

namespace fs = std::filesystem;
using cli::testing::readFile;
using cli::testing::runCommand;
using cli::testing::TempFolder;
using cli::testing::writeFile;

// A frame response. With status 200 rgba holds decoded pixels; with another status it holds the
// body as sent, so a failed check can print the error, and the size stays zero.
struct Served {
    int status = 0;
    int width = 0, height = 0;
    std::string rgba;
};

Served serveFrame(const StudioProcess& studio, const std::string& session, long frame) {
    const auto r = studio.client()->Get(("/api/sessions/" + session + "/frame?frame=" + std::to_string(frame)).c_str());
    // No response at all leaves status 0, which fails the caller's check for 200.
    if (!r) return {};
    Served s{r->status, 0, 0, r->body};
    if (r->status == 200) {
        s.rgba = decodedPixels(r->body);
        s.width = std::stoi(r->get_header_value("X-Frame-Width"));
        s.height = std::stoi(r->get_header_value("X-Frame-Height"));
    }
    return s;
}

// `knotwisp render` of one frame of `scene` (empty: the demo), as RGBA bytes.
cli::testing::RgbaImage commandFrame(const std::string& scene, long frame, const std::string& folder) {
    TempFolder capture;
    std::vector<std::string> args{"render"};
    if (!scene.empty()) args.push_back(scene);
    args.insert(args.end(), {"--frames", std::to_string(frame), "-o", "command-out", "-q"});
    const auto r = runCommand(args, folder, capture.file("render"));
    EXPECT_EQ(r.status, 0) << r.err;
    // One frame was asked for, so the first entry is the frame. The output folder is removed
    // before returning, so a later call in the same folder cannot pick up an old image; returning
    // at once also means the iterator is not advanced over a folder that is gone.
    for (const auto& e : fs::directory_iterator(fs::path(folder) / "command-out")) {
        cli::testing::RgbaImage image = cli::testing::readPng(e.path().string());
        fs::remove_all(fs::path(folder) / "command-out");
        return image;
    }
    return {};
}

// Compares in an order that gives the clearest failure: status, size, then bytes. The ASSERTs
// leave this function only, and the caller runs on. The byte count must match before std::equal,
// which reads as many served bytes as the rendered image has.
void expectSamePixels(const Served& served, const cli::testing::RgbaImage& rendered, const std::string& what) {
    ASSERT_EQ(served.status, 200) << what << ": " << served.rgba;
    ASSERT_EQ(served.width, rendered.width) << what;
    ASSERT_EQ(served.height, rendered.height) << what;
    ASSERT_EQ(served.rgba.size(), rendered.rgba.size()) << what;
    // The cast matters where char is signed: byte 200 would read as -56 and differ from the
    // uint8_t 200.
    EXPECT_TRUE(std::equal(rendered.rgba.begin(), rendered.rgba.end(),
                           reinterpret_cast<const std::uint8_t*>(served.rgba.data())))
        << what << ": the served frame differs from the command's";
}

// Posts a JSON body and parses the answer. With no response it gives a null Json and status 0; a
// body that is not JSON makes parse throw, which fails the test.
Json post(const StudioProcess& studio, const std::string& path, const std::string& body, int* status = nullptr) {
    const auto r = studio.client()->Post(path.c_str(), body, "application/json");
    if (status) *status = r ? r->status : 0;
    return r ? Json::parse(r->body) : Json();
}

struct SceneCase {
    const char* name;
    const char* scene;  // under examples/; empty: the built-in demo
    long frame;
};

class ServedFrames : public ::testing::TestWithParam<SceneCase> {};

TEST_P(ServedFrames, EqualTheCommandsRenderInEveryPixel) {
    const SceneCase& c = GetParam();
    TempFolder folder;
    std::vector<std::string> args;
    // For the demo both sides start without a scene argument, so both use the built-in one.
    if (*c.scene) args.push_back(example(c.scene));
    const StudioProcess studio(args, folder.file(""));
    const std::string session = studio.openSession();
    expectSamePixels(serveFrame(studio, session, c.frame), commandFrame(*c.scene ? example(c.scene) : "", c.frame,
                                                                        folder.file("")),
                     c.name);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ServedFrames,
                         ::testing::Values(SceneCase{"ClosedMask", "closed-mask.json", 12},
                                           SceneCase{"TextLayer", "text-layer.json", 0},
                                           SceneCase{"Demo", "", 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the studio on a copy of an example in a temporary folder, so that saves leave the example
// alone; `original` keeps the text to compare the saved file with.
class StudioSave : public ::testing::Test {
protected:
    void SetUp() override {
        original = readFile(example("closed-mask.json"));
        writeFile(folder.file("scene.json"), original);
        studio = std::make_unique<StudioProcess>(std::vector<std::string>{"scene.json"}, folder.file(""));
        session = studio->openSession();
    }
    std::string api(const std::string& what) const { return "/api/sessions/" + session + "/" + what; }
    int change(const std::string& body) {
        int status = 0;
        post(*studio, api("change"), body, &status);
        return status;
    }

    // Declared before `studio`, so it is destroyed after it: the folder outlives the object that
    // runs the studio in it.
    TempFolder folder;
    std::string original;
    std::unique_ptr<StudioProcess> studio;
    std::string session;
};

// Changes three settings that reach the file in three ways: param 5 replaces a number, param 39 at
// frame 12 adds a keyframe between 0 and 29, and param 43 adds a setting the file does not have.
TEST_F(StudioSave, WritesOnlyTheChangedSettingsAndTheCommandRendersWhatWasShown) {
    ASSERT_EQ(change(R"({"param": 5, "frame": 0, "value": 12.5})"), 200);
    ASSERT_EQ(change(R"({"param": 39, "frame": 12, "value": 30})"), 200);
    ASSERT_EQ(change(R"({"param": 43, "frame": 3, "value": 60})"), 200);
    // Taken before the save, so the last comparison ties what the page showed to what the command
    // renders from the file.
    const Served shown = serveFrame(*studio, session, 12);

    int status = 0;
    const Json saved = post(*studio, api("save"), "{}", &status);
    ASSERT_EQ(status, 200) << saved.dump();

    std::string expected = original;
    // Replaces the first match. A missing text fails the ASSERT, which leaves the lambda but not
    // the test.
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("\"Vertices > Size\": 9,", "\"Vertices > Size\": 12.5,");
    replace("{ \"keyframes\": [[0, 0], [29, 100]] }", "{\"keyframes\": [[0, 0], [12, 30], [29, 100]]}");
    // Must come after the keyframes were replaced: the original has a space before the closing
    // brace, so this text exists only in the new spelling.
    replace("[29, 100]]}\n", "[29, 100]]},\n    \"Source Opacity\": 60\n");
    EXPECT_EQ(readFile(folder.file("scene.json")), expected);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"scene.json"}) << "no temporary file is left";

    expectSamePixels(shown, commandFrame(folder.file("scene.json"), 12, folder.file("")), "the saved scene");

    // A reloaded page opens the saved scene.
    Json reopened;
    studio->openSession(&reopened);
    EXPECT_EQ((*findParam(reopened["panel"], 5))["value"], 12.5);
}

TEST_F(StudioSave, WritesOnlyTheSceneFileAndNewFilesInItsFolder) {
    // An unsaved change is pending, so a refused save that wrote anyway would show in scene.json.
    ASSERT_EQ(change(R"({"param": 5, "frame": 0, "value": 4})"), 200);
    writeFile(folder.file("other.json"), "{}");
    struct Case {
        const char* body;
        int status;
    };
    // Names with a path, a leading dot, no characters or the wrong type get 400. "other" is a
    // valid name but other.json exists, so it gets 409; the extension is added by the studio.
    const Case refused[] = {{R"({"name": "../escaped"})", 400}, {R"({"name": "sub/dir"})", 400},
                            {R"({"name": ".hidden"})", 400},    {R"({"name": ""})", 400},
                            {R"({"name": 7})", 400},            {R"({"name": "other"})", 409}};
    for (const Case& c : refused) {
        int status = 0;
        const Json r = post(*studio, api("save"), c.body, &status);
        EXPECT_EQ(status, c.status) << c.body << ": " << r.dump();
    }
    EXPECT_EQ(readFile(folder.file("scene.json")), original);
    EXPECT_EQ(readFile(folder.file("other.json")), "{}");
    EXPECT_FALSE(fs::exists(fs::path(folder.file("")).parent_path() / "escaped.json"));

    int status = 0;
    const Json copy = post(*studio, api("save"), R"({"name": "copy"})", &status);
    ASSERT_EQ(status, 200) << copy.dump();
    EXPECT_EQ(fs::path(copy["saved"].get<std::string>()).filename(), "copy.json");
    EXPECT_NE(readFile(folder.file("copy.json")).find("\"Vertices > Size\": 4,"), std::string::npos);
    EXPECT_EQ(readFile(folder.file("scene.json")), original) << "Save As leaves the scene it came from";

    // A file changed on disk since the page loaded it is not overwritten unasked.
    writeFile(folder.file("copy.json"), readFile(folder.file("copy.json")) + "\n");
    // With no name the save goes to copy.json, the file of the last Save As, whose text no longer
    // matches because of the added newline. The refusal holds until the request says replace.
    post(*studio, api("save"), "{}", &status);
    EXPECT_EQ(status, 409);
    post(*studio, api("save"), R"({"replace": true})", &status);
    EXPECT_EQ(status, 200);
}

// Keyframes with options ([frame, value, {...}]: eased, held) come back from a
// save as they were written: untouched settings to the byte, and a changed
// setting with each key's options, a changed key's too.
TEST(StudioSaveEased, KeepsEveryKeyframesOptions) {
    TempFolder folder;
    std::string original = readFile(example("closed-mask.json"));
    const auto replaceIn = [](std::string& text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replaceIn(original, "\"Vertices > Size\": 9,",
              "\"Vertices > Size\": {\"keyframes\": [[0, 4, {\"ease\": [50, 75], \"speed\": [null, 0.5]}],\n"
              "      [20, 12, {\"interpolation\": [\"ease\", \"linear\"]}]]},");
    replaceIn(original, "\"Vertices > Color\": \"#ff7a1a\",",
              "\"Vertices > Color\": {\"keyframes\": [[0, \"#ff7a1a\", {\"interpolation\": \"hold\"}], [15, \"#ffffff\"]]},");
    replaceIn(original, "\"Vertices > Style\": \"Circle\",",
              "\"Vertices > Style\": {\"keyframes\": [[0, \"Circle\", {\"interpolation\": \"hold\"}], [10, \"Square\"]]},");
    replaceIn(original, "{ \"keyframes\": [[0, 0], [29, 100]] }",
              "{ \"keyframes\": [[0, 0, {\"interpolation\": \"ease\"}], [29, 100, {\"ease\": [33.33, null]}]] }");
    writeFile(folder.file("scene.json"), original);
    const StudioProcess studio({"scene.json"}, folder.file(""));
    const std::string session = studio.openSession();
    const std::string api = "/api/sessions/" + session + "/";
    int status = 0;

    // Saved unchanged, the file stays as it was.
    post(studio, api + "save", "{}", &status);
    ASSERT_EQ(status, 200);
    EXPECT_EQ(readFile(folder.file("scene.json")), original);

    // A value at an eased key keeps its options; a value between keys adds a
    // linear key; a changed setting's other keys keep theirs.
    post(studio, api + "change", R"({"param": 39, "frame": 29, "value": 80})", &status);
    ASSERT_EQ(status, 200);
    post(studio, api + "change", R"({"param": 39, "frame": 12, "value": 30})", &status);
    ASSERT_EQ(status, 200);
    post(studio, api + "change", R"({"param": 5, "frame": 0, "value": 6})", &status);
    ASSERT_EQ(status, 200);
    const Served shown = serveFrame(studio, session, 9);
    post(studio, api + "save", "{}", &status);
    ASSERT_EQ(status, 200);

    std::string expected = original;
    replaceIn(expected,
              "{\"keyframes\": [[0, 4, {\"ease\": [50, 75], \"speed\": [null, 0.5]}],\n"
              "      [20, 12, {\"interpolation\": [\"ease\", \"linear\"]}]]}",
              "{\"keyframes\": [[0, 6, {\"ease\": [50, 75], \"speed\": [null, 0.5]}], "
              "[20, 12, {\"interpolation\": [\"ease\", \"linear\"]}]]}");
    replaceIn(expected,
              "{ \"keyframes\": [[0, 0, {\"interpolation\": \"ease\"}], [29, 100, {\"ease\": [33.33, null]}]] }",
              "{\"keyframes\": [[0, 0, {\"interpolation\": \"ease\"}], [12, 30], [29, 80, {\"ease\": [33.33, null]}]]}");
    EXPECT_EQ(readFile(folder.file("scene.json")), expected);

    // The command renders the saved file as the studio showed it.
    expectSamePixels(shown, commandFrame(folder.file("scene.json"), 9, folder.file("")), "the saved eased scene");
}

TEST(StudioSaveDemo, SavesANamedFileInTheCurrentFolderOnly) {
    TempFolder folder;
    const StudioProcess studio({}, folder.file(""));
    const std::string session = studio.openSession();
    const std::string api = "/api/sessions/" + session + "/";
    int status = 0;
    // The demo has no file to save to, so the first save needs a name and the refusal must leave
    // the folder empty.
    const Json unnamed = post(studio, api + "save", "{}", &status);
    EXPECT_EQ(status, 400);
    EXPECT_NE(unnamed["error"].get<std::string>().find("give it a name"), std::string::npos);
    EXPECT_TRUE(folder.entries().empty());

    post(studio, api + "change", R"({"param": 43, "frame": 0, "value": 80})", &status);
    ASSERT_EQ(status, 200);
    post(studio, api + "save", R"({"name": "my-demo.json"})", &status);
    ASSERT_EQ(status, 200);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"my-demo.json"});
    EXPECT_NE(readFile(folder.file("my-demo.json")).find("\"Source Opacity\": 80"), std::string::npos);
    post(studio, api + "save", "{}", &status);
    EXPECT_EQ(status, 200) << "after its first save the demo saves to its file";
}

// Polls until the render is no longer running, for up to 1200 waits of 50 ms, about a minute.
// After that it returns the last progress, still "running", so the caller's check fails instead of
// the test hanging.
Json waitForRender(const StudioProcess& studio) {
    Json progress;
    for (int i = 0; i < 1200; ++i) {
        progress = Json::parse(studio.client()->Get("/api/render")->body);
        if (progress["state"] != "running") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return progress;
}

TEST(StudioRender, WritesTheWholeSequenceAsTheCommandDoes) {
    TempFolder folder;
    fs::copy_file(example("closed-mask.json"), folder.file("scene.json"));
    const StudioProcess studio({"scene.json"}, folder.file(""));
    const std::string session = studio.openSession();
    int status = 0;
    const Json started = post(studio, "/api/sessions/" + session + "/render", "{}", &status);
    ASSERT_EQ(status, 200) << started.dump();
    EXPECT_EQ(started["total"], 30);
    const Json done = waitForRender(studio);
    EXPECT_EQ(done["state"], "done") << done.dump();
    EXPECT_EQ(done["done"], 30);
    EXPECT_EQ(done["left"], 0);
    std::size_t frames = 0;
    for (const auto& e : fs::directory_iterator(folder.file("knotwisp-out"))) {
        EXPECT_EQ(e.path().extension(), ".png");
        ++frames;
    }
    EXPECT_EQ(frames, 30u);
    expectSamePixels(serveFrame(studio, session, 17), cli::testing::readPng(folder.file("knotwisp-out/closed-mask_0017.png")),
                     "frame 17 of the sequence");
}

TEST(StudioRender, ACancelledRenderStopsAndLeavesOnlyWholeFrames) {
    TempFolder folder;
    const StudioProcess studio({}, folder.file(""));
    const std::string session = studio.openSession();
    int status = 0;
    post(studio, "/api/sessions/" + session + "/render", "{}", &status);
    ASSERT_EQ(status, 200);
    post(studio, "/api/sessions/" + session + "/render", "{}", &status);
    EXPECT_EQ(status, 409) << "one render at a time";
    post(studio, "/api/render/cancel", "{}", &status);
    EXPECT_EQ(status, 200);
    // The cancel request's answer does not show that the render has stopped, so the state is
    // polled before the files are listed.
    const Json ended = waitForRender(studio);
    EXPECT_EQ(ended["state"], "cancelled") << ended.dump();
    long frames = 0;
    for (const auto& e : fs::directory_iterator(folder.file("knotwisp-out"))) {
        // A leading dot marks a file still being written, so finding one means the cancel left a
        // partial frame.
        EXPECT_NE(e.path().filename().string()[0], '.') << "an unfinished frame was left: " << e.path();
        ++frames;
    }
    EXPECT_LT(frames, 48);
}

// Settings whose rules are the render's own are refused as the command
// refuses its flags, naming the setting, before any file is written.
TEST(StudioRender, RefusesSettingsByTheCommandsRulesWritingNothing) {
    TempFolder folder;
    fs::copy_file(example("closed-mask.json"), folder.file("scene.json"));
    const StudioProcess studio({"scene.json"}, folder.file(""));
    const std::string render = "/api/sessions/" + studio.openSession() + "/render";
    struct Case {
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {R"({"frames": "40-50"})", R"("frames" 40-50: none of these frames are in the scene, whose frames are 0-29)"},
        {R"({"frames": "20-40"})", R"("frames" 20-40: some of these frames are in the scene)"},
        {R"({"frames": "9-3"})", R"("frames" 9-3: the last frame comes before the first)"},
        {R"({"frames": "a-b"})", R"("frames" a-b: expected a frame number or a range)"},
        {R"({"format": "exr"})", R"("format" exr: OpenEXR frames need a depth of 32; add "depth" 32 (the depth is 8))"},
        {R"({"format": "mp4", "transparent": true})", R"("transparent": mp4 holds no alpha; for a clip with alpha use "format" mov or webm)"},
        {R"({"format": "gif", "folder": "../out"})", R"("folder": "../out" climbs out with "..")"},
    };
    for (const Case& c : cases) {
        int status = 0;
        const Json reply = post(studio, render, c.body, &status);
        EXPECT_EQ(status, 422) << c.body;
        EXPECT_NE(reply.value("error", "").find(c.message), std::string::npos) << c.body << ": " << reply.dump();
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"scene.json"}) << "a refused render writes nothing";
    EXPECT_EQ(Json::parse(studio.client()->Get("/api/render")->body)["state"], "idle");
}

// A range of frames into a folder of the page's choosing: the command's
// frames with the same options, served under their names and no others.
TEST(StudioRender, ARangeIsTheCommandsFramesAndOnlyThoseAreServed) {
    TempFolder folder;
    fs::copy_file(example("closed-mask.json"), folder.file("scene.json"));
    const StudioProcess studio({"scene.json"}, folder.file(""));
    int status = 0;
    const Json started = post(studio, "/api/sessions/" + studio.openSession() + "/render",
                              R"({"format": "png", "folder": "shots/a", "frames": "5-8", "depth": 16, "transparent": true})",
                              &status);
    ASSERT_EQ(status, 200) << started.dump();
    EXPECT_EQ(started["total"], 4);
    const Json done = waitForRender(studio);
    ASSERT_EQ(done["state"], "done") << done.dump();
    EXPECT_EQ(done["output"], "/api/render/output");

    TempFolder capture;
    const auto r = runCommand({"render", "scene.json", "--frames", "5-8", "--depth", "16", "--transparent", "-o",
                               "command-out", "-q"},
                              folder.file(""), capture.file("render"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.file("shots/a"))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"closed-mask_0005.png", "closed-mask_0006.png", "closed-mask_0007.png",
                                               "closed-mask_0008.png"}));
    const auto listing = studio.client()->Get("/api/render/output");
    ASSERT_TRUE(listing);
    for (const std::string& name : names) {
        const std::string command = cli::testing::readFile(folder.file("command-out/" + name));
        EXPECT_EQ(cli::testing::readFile(folder.file("shots/a/" + name)), command) << name << " differs from the command's";
        const auto served = studio.client()->Get(("/api/render/output/" + name).c_str());
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, 200) << name;
        EXPECT_EQ(served->body, command) << name << " is served as written";
        EXPECT_NE(listing->body.find("href=\"/api/render/output/" + name + "\""), std::string::npos) << listing->body;
    }
    fs::create_symlink(folder.file("scene.json"), folder.file("shots/a/closed-mask_0009.png"));
    fs::remove(folder.file("shots/a/closed-mask_0008.png"));
    fs::create_symlink(folder.file("scene.json"), folder.file("shots/a/closed-mask_0008.png"));
    for (const char* path : {"/api/render/output/scene.json", "/api/render/output/closed-mask_0009.png",
                             "/api/render/output/closed-mask_0008.png", "/api/render/output/..%2Fscene.json",
                             "/api/render/output/%2e%2e"}) {
        const auto refused = studio.client()->Get(path);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 404) << path << ": only the render's own frame files are served";
    }
}

// Cancel stops a clip as an interrupt stops the command: the encoders end and
// neither the clip nor its frames on their way to it are left.
TEST(StudioRender, ACancelledClipLeavesNoClipAndNothingHidden) {
    TempFolder folder;
    cli::testing::writeFile(folder.file("long.json"), R"({"width": 1920, "height": 1080, "frames": [0, 239],
      "layer": {"type": "solid", "color": "#336699"}})");
    const StudioProcess studio({"long.json"}, folder.file(""));
    int status = 0;
    const Json started =
        post(studio, "/api/sessions/" + studio.openSession() + "/render", R"({"format": "mov", "folder": "clip"})", &status);
    ASSERT_EQ(status, 200) << started.dump();
    EXPECT_EQ(started["clip"], (fs::canonical(folder.file("")) / "clip" / "long.mov").string());
    post(studio, "/api/render/cancel", "{}", &status);
    const Json ended = waitForRender(studio);
    EXPECT_EQ(ended["state"], "cancelled") << ended.dump();
    EXPECT_EQ(ended["output"], nullptr) << "no clip to link";
    EXPECT_EQ(studio.client()->Get("/api/render/output")->status, 404);
    for (const auto& e : fs::directory_iterator(folder.file("clip"))) ADD_FAILURE() << "left behind: " << e.path();
}

}  // namespace
}  // namespace studio::testing
