// What people type: colours and frame ranges in their usual forms, the names
// the panel shows, and the notes for settings that are valid but probably not
// meant. Each through the command: its files, its messages, its exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/command_run.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

// Renders frame 0 of a 24 x 16 scene and returns the frame file's bytes.
std::string renderedBytes(const std::string& scene, std::string* err = nullptr) {
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), scene);
    // Quiet only where nothing is looked at but the frame.
    std::vector<std::string> args{"render", "scene.json", "-o", "out"};
    if (!err) args.push_back("-q");
    const auto r = runCommand(args, folder.file(""), capture.file("run"));
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so do
    // not compile in a function that returns a string.
    EXPECT_EQ(r.status, 0) << r.err;
    if (err) *err = r.err;
    // With -q the summary is not looked at. Otherwise it has to be the very start of the output,
    // which is what a find result of 0 means.
    EXPECT_TRUE(!err || r.out.find("1 frame in") == 0) << r.out;
    // The path is fixed, so a scene passed in must be named "scene" and render frame 0.
    return readFile(folder.file("out/scene_0000.png"));
}

// Both colours are pasted into the JSON unescaped, so they must not hold a quote or a backslash.
// The first colours the layer, the second the effect's vertices.
std::string solidScene(const std::string& fill, const std::string& vertexColor) {
    return R"({"name": "scene", "width": 24, "height": 16, "layer": {"type": "solid", "color": ")" + fill +
           R"(", "masks": [{"path": "M 4 4 L 20 12"}]}, "effect": {"Mask": 1, "Vertices > Color": ")" + vertexColor +
           R"("}})";
}

struct ColourCase {
    const char* written;
    const char* same;  // the "#rrggbb" or "#rrggbbaa" it means
};

TEST(ColourForms, MeanTheSameAsTheirHexForm) {
    const ColourCase fills[] = {
        {"#f80", "#ff8800"},          {"#F80A", "#ff8800aa"},           {"orange", "#ffa500"},
        {"RebeccaPurple", "#663399"}, {"rgb(255, 165, 0)", "#ffa500"},  {"rgb(100% 50% 0%)", "#ff8000"},
        {"rgba(255, 0, 0, 0.5)", "#ff000080"}, {"rgb(255 0 0 / 50%)", "#ff000080"}, {" transparent ", "#00000000"},
        {"hsl(30, 100%, 50%)", "#ff8000"}, {"HSL(120deg 100% 25%)", "#008000"}, {"hsla(0, 100%, 50%, 0.5)", "#ff000080"},
        {"hsl(0.5turn 100% 50% / 50%)", "#00ffff80"}, {"hsl(-120, 100%, 50%)", "#0000ff"}, {"hsl(200, 0%, 40%)", "#666666"},
    };
    for (const ColourCase& c : fills) {
        SCOPED_TRACE(c.written);
        EXPECT_TRUE(renderedBytes(solidScene(c.written, "#ffffff")) == renderedBytes(solidScene(c.same, "#ffffff")));
    }
    // The effect's own colours take every opaque form.
    for (const ColourCase& c : {ColourCase{"teal", "#008080"}, ColourCase{"#0f0", "#00ff00"}}) {
        SCOPED_TRACE(c.written);
        EXPECT_TRUE(renderedBytes(solidScene("#000000", c.written)) == renderedBytes(solidScene("#000000", c.same)));
    }
}

TEST(FrameForms, ARangeAsTextRendersItsFrames) {
    TempFolder folder, capture;
    // The files take their stem from "name", here "run", not from scene.json. Both ends of "2-4"
    // are rendered, which gives three frames.
    writeFile(folder.file("scene.json"),
              R"({"name": "run", "width": 8, "height": 8, "frames": "2-4", "layer": {"type": "solid"}})");
    const auto r = runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 frames in"), std::string::npos) << r.out;
    for (const char* f : {"run_0002.png", "run_0003.png", "run_0004.png"})
        EXPECT_TRUE(std::filesystem::exists(folder.file(std::string("out/") + f))) << f;
}

TEST(FrameForms, OneNumberSaysHowToWriteARun) {
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"),
              R"({"name": "one", "width": 8, "height": 8, "frames": 50, "layer": {"type": "solid"}})");
    const auto r = runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole of standard error is compared, so a second note would fail as well. The number is
    // a frame, not a count: 50 gives frame 50 alone, while fifty frames run from 0 to 49. The
    // status stays 0 because this is only a warning.
    EXPECT_EQ(r.err, "warning: scene.json: frames: 50 renders only frame 50; for 50 frames write [0, 49]\n");
    EXPECT_TRUE(std::filesystem::exists(folder.file("out/one_0050.png")));
}

// The names the panel shows for Order Modifier take the same value as its defined name.
TEST(ShownNames, SetTheParameterTheyShow) {
    // The raw string needs its delimiter j because the text holds )" after "(frames", which would
    // end a plain one. Frame 0 lies between the keyframes at -5 and 3, so it catches the animation
    // part way, where the order can show.
    const auto scene = [](const std::string& name, const std::string& order = "Reverse") {
        return R"j({"name": "scene", "width": 96, "height": 40,
          "layer": {"type": "shape", "masks": [{"path": "M 4 30 C 20 0 40 0 50 20 S 80 40 90 5"}]},
          "effect": {"Mask": 1, "Animation > Enable": true, "Animation > Stagger (frames)": 3,
                     "Animation > Completion": {"keyframes": [[-5, 0], [3, 100]]}, ")j" + name + "\": \"" + order + "\"}}";
    };
    const std::string defined = renderedBytes(scene("Animation > Order Modifier"));
    // A control: if the order left the picture unchanged, an ignored name would give the same
    // bytes and the comparisons below would prove nothing.
    ASSERT_FALSE(defined == renderedBytes(scene("Animation > Order Modifier", "None"))) << "the order shows";
    for (const char* shown : {"Animation > Order Modifider", "Animation>Order Modifier (Needs Stagger)"}) {
        SCOPED_TRACE(shown);
        EXPECT_TRUE(renderedBytes(scene(shown)) == defined);
    }
}

// Frame `frame` of a scene through the command, as the frame file's bytes.
std::string renderedFrame(const std::string& scene, long frame) {
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), scene);
    const auto r = runCommand({"render", "scene.json", "-o", "out", "-q", "--frames", std::to_string(frame)},
                              folder.file(""), capture.file("run"));
    EXPECT_EQ(r.status, 0) << r.err;
    char name[32];
    std::snprintf(name, sizeof name, "out/scene_%04ld.png", frame);
    return readFile(folder.file(name));
}

std::string completionScene(const std::string& completion) {
    return R"j({"name": "scene", "width": 96, "height": 40, "frames": [0, 24],
      "layer": {"type": "shape", "masks": [{"path": "M 4 30 C 20 0 40 0 50 20 S 80 40 90 5"}]},
      "effect": {"Mask": 1, "Animation > Enable": true, "Original Path > Enable": true,
                 "Animation > Completion": )j" + completion + "}}";
}

// Eased keys render the value the curve has there: at a quarter of the way
// between keys eased at a third on both sides, 0.15625 of the rise (see the
// parameter store's tests), where linear keys have a quarter.
TEST(KeyframeForms, AnEasedKeyRendersTheEasedValue) {
    const std::string eased = renderedFrame(
        completionScene(R"({"keyframes": [[0, 0, {"interpolation": "ease"}], [24, 100, {"interpolation": "ease"}]]})"), 6);
    EXPECT_TRUE(eased == renderedFrame(completionScene("15.625"), 6));
    EXPECT_FALSE(eased == renderedFrame(completionScene(R"({"keyframes": [[0, 0], [24, 100]]})"), 6)) << "linear differs";
    // Held: the first key's value until the next.
    EXPECT_TRUE(renderedFrame(completionScene(R"({"keyframes": [[0, 40, {"interpolation": "hold"}], [24, 100]]})"), 23) ==
                renderedFrame(completionScene("40"), 23));
}

// The panel counts the keys written, eased or not: two Completion keys un-grey Stagger.
TEST(KeyframeForms, EasedKeysAreTheKeysWritten) {
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"),
              completionScene(R"({"keyframes": [[0, 0, {"interpolation": "ease"}], [24, 100, {"interpolation": "ease"}]]})"));
    const auto r = runCommand({"panel", "scene.json"}, folder.file(""), capture.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Completion: 0.0 % (2 keyframes)"), std::string::npos) << r.out;
    const std::size_t stagger = r.out.find("Stagger (frames)");
    ASSERT_NE(stagger, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(stagger, r.out.find('\n', stagger) - stagger).find("greyed"), std::string::npos) << r.out;
}

TEST(SettingNotes, SayOnceWhatChangesNothingAndWhatLooksLikeAFraction) {
    // "Mask": "all" makes one instance per mask of the same settings: each note still comes once.
    std::string err;
    // Passing err is what leaves out -q, so the notes are printed. The returned frame is not
    // needed here.
    renderedBytes(R"({"name": "scene", "width": 40, "height": 30,
      "layer": {"type": "text", "text": {"string": "A", "size": 20}, "masks": [{"path": "M 1 1 L 9 9 M 2 2 L 7 3"}]},
      "effect": {"Mode": "Mask", "Mask": "all", "Original Path > Style": "Round",
                 "Vertices > Opacity": 0.5, "Handles > Width": 0.5}})",
                  &err);
    // Reads err by reference, so it must be called after the render has filled it. The search
    // resumes one character after each hit, and npos ends it.
    const auto count = [&](const std::string& s) {
        std::size_t n = 0;
        for (std::size_t at = err.find(s); at != std::string::npos; at = err.find(s, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("effect.Mode: \"Mode\" changes nothing here"), 1u) << err;
    EXPECT_EQ(count("effect.Mask: \"Mask\" changes nothing here"), 1u) << err;
    EXPECT_EQ(count("\"Original Path > Style\" changes nothing here"), 1u) << err;
    EXPECT_EQ(count("0.5 is 0.5 %; percentages here run 0 to 100 (50 for 50 %)"), 1u) << err;
    // The same 0.5 as the opacity above, so the note has to depend on the parameter's unit and not
    // on the value alone.
    EXPECT_EQ(count("Handles > Width"), 0u) << "Width is a pixel size, not a percentage: " << err;
    // Three settings that change nothing and one fraction make four; an extra note of any wording
    // fails here.
    EXPECT_EQ(count("note: "), 4u) << err;
}

TEST(SettingNotes, NoneForASceneThatMeansWhatItSays) {
    std::string err;
    renderedBytes(solidScene("#000000", "orange"), &err);
    // An empty result means something because asking for err runs the command without -q.
    EXPECT_EQ(err, "");
}

TEST(UnknownCommand, SaysWhatWasMeant) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"rendr", "x.json"}, "knotwisp: unknown command \"rendr\"; did you mean \"render\"?\n"},
        {{"pannel"}, "knotwisp: unknown command \"pannel\"; did you mean \"panel\"?\n"},
        {{"x.json"}, "knotwisp: \"x.json\" is not a command; a scene file needs render before it: knotwisp render x.json\n"},
        {{"frobnicate"}, "knotwisp: unknown command \"frobnicate\"; the commands are \"info\", \"panel\", \"render\""},
    };
    // One folder serves all the cases, and x.json is never written to it, so the answers must come
    // from the word itself and not from finding a file.
    TempFolder folder, capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const auto r = runCommand(c.args, folder.file(""), capture.file("run"));
        EXPECT_EQ(r.status, 2);
        // rfind from position 0 tests whether the text starts with the message. The last case
        // gives only the beginning of its line, so full equality would fail there.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace cli::testing
