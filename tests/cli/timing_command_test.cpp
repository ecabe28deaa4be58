// `knotwisp timing` and `knotwisp new --duration`: the frames they report are
// checked against rendered frames, where the diagram must start to show at the
// reported start, change up to the reported completion and not after it.
#include <gtest/gtest.h>

#include <regex>

#include <nlohmann/json.hpp>

#include "cli/command_run.h"
#include "scene/scene_json.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

struct Reported {
    // -1 stays when the report has no such sentence, and crossCheck's first assertion then fails.
    long start = -1;
    long complete = -1;
    std::map<int, long> pathComplete;  // outline number -> its complete frame
};

// Takes the first summary sentence and the outline rows. A report on several effects has to be cut
// apart first, one piece per call.
Reported parseReport(const std::string& out) {
    Reported r;
    std::smatch m;
    if (std::regex_search(out, m, std::regex(R"(starts at frame (\d+) and (?:is complete|stops changing) at frame (\d+))")))
        r.start = std::stol(m[1]), r.complete = std::stol(m[2]);
    // The first number is the outline's, three columns are skipped, and the next is its complete
    // frame: "outline 4 9 9 2 11" gives pathComplete[4] = 11. Rows that begin with "mask" do not
    // match.
    const std::regex row(R"(outline (\d+) +\d+ +\d+ +\d+ +(\d+))");
    // The iterator keeps a pointer to the pattern, so row has to be a named object that outlives
    // the loop.
    for (auto it = std::sregex_iterator(out.begin(), out.end(), row); it != std::sregex_iterator(); ++it)
        r.pathComplete[std::stoi((*it)[1])] = std::stol((*it)[2]);
    return r;
}

std::string frameBytes(const TempFolder& folder, const std::string& name, long frame) {
    char file[64];
    std::snprintf(file, sizeof file, "out/%s_%04ld.png", name.c_str(), frame);
    const std::string bytes = readFile(folder.file(file));
    EXPECT_FALSE(bytes.empty()) << "no frame " << file;
    return bytes;
}

// Renders the frames around the reported ones and holds the report to them.
void crossCheck(const TempFolder& folder, const TempFolder& capture, const std::string& scene, const Reported& r,
                const std::string& name = "scene") {
    ASSERT_GE(r.start, 1);
    ASSERT_GT(r.complete, r.start);
    // Up to three frames after the completion, as far as the scene goes.
    const long sceneLast = scene::Json::parse(readFile(folder.file(scene)))["frames"][1].get<long>();
    const long last = std::min(r.complete + 3, sceneLast);
    const auto rendered = runCommand({"render", scene, "-o", "out", "-q", "--frames",
                                      std::to_string(r.start - 1) + "-" + std::to_string(last)},
                                     folder.file(""), capture.file("render"));
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    // Equal files are equal pixels: the writer is deterministic.
    EXPECT_TRUE(frameBytes(folder, name, r.start - 1) != frameBytes(folder, name, r.start)) << "nothing shows at the start";
    EXPECT_TRUE(frameBytes(folder, name, r.complete - 1) != frameBytes(folder, name, r.complete))
        << "nothing changes at the reported completion";
    for (long f = r.complete + 1; f <= last; ++f)
        EXPECT_TRUE(frameBytes(folder, name, r.complete) == frameBytes(folder, name, f)) << "frame " << f << " still changes";
}

// `effect` holds further members of the effect object, without braces; the last two braces close
// the effect and the scene.
std::string textScene(const std::string& effect) {
    return R"({"name": "scene", "width": 160, "height": 100, "frames": [0, 60],
  "layer": {"type": "text", "text": {"string": "Ab", "size": 60, "position": [10, 70]}},
  "effect": {"Animation > Enable": true, )" + effect + "}}";
}

std::string maskScene(const std::string& path, const std::string& effect) {
    return R"({"name": "scene", "width": 160, "height": 100, "frames": [0, 60],
  "layer": {"type": "shape", "masks": [{"path": ")" + path + R"("}]},
  "effect": {"Mask": 1, "Animation > Enable": true, )" + effect + "}}";
}

// Three masks drawn as one diagram: closed (3 marked vertices), open (3), closed (4).
std::string diagramScene(const std::string& effect) {
    return R"({"name": "scene", "width": 160, "height": 100, "frames": [0, 60],
  "layer": {"type": "shape", "masks": [{"path": "M 10 10 L 60 10 L 60 40 Z"},
    {"path": "M 80 20 C 100 0 120 0 140 20 L 150 60"}, {"path": "M 20 60 L 70 60 L 70 90 L 20 90 Z"}]},
  "effect": {"Mask": "all", "Animation > Enable": true, )" + effect + "}}";
}

// Three corners, and Z adds the third side: 3 vertices and 3 segments.
const char* closedMask = "M 10 10 L 80 10 L 80 60 Z";
const char* curvedClosedMask = "M 20 50 C 20 20 60 20 60 50 C 60 80 100 80 100 50 C 100 20 20 80 20 50 Z";
// Open, with 3 vertices and 2 segments. S mirrors the handle (80, 0) about (110, 50), so the
// second curve leaves towards (140, 100).
const char* openMask = "M 10 50 C 40 0 80 0 110 50 S 150 90 150 20";

struct TimingCase {
    const char* name;
    std::string scene;
    int lastOutline;  // the outline that completes last (0: not checked)
};

const TimingCase timingCases[] = {
    {"TextStagger", textScene(R"j("Animation > Completion": {"keyframes": [[0, 0], [6, 100]]},
                                 "Animation > Stagger (frames)": 1.5)j"), 4},
    {"TextReversedWithStroke", textScene(R"j("Animation > Completion": {"keyframes": [[0, 0], [6, 100]]},
                                           "Animation > Stagger (frames)": 1.5, "Animation > Order Modifier": "Reverse",
                                           "Original Path > Enable": true)j"), 1},
    {"TextFractionalStagger", textScene(R"j("Animation > Completion": {"keyframes": [[1, 0], [5, 100]]},
                                          "Animation > Stagger (frames)": 0.37, "Original Path > Enable": true)j"), 4},
    {"TextRandom", textScene(R"j("Animation > Completion": {"keyframes": [[0, 0], [4, 100]]},
                               "Animation > Stagger (frames)": 1, "Animation > Order Modifier": "Random")j"), 0},
    {"ClosedMaskStagger", maskScene(closedMask, R"j("Animation > Completion": {"keyframes": [[2, 0], [8, 100]]},
                                                  "Animation > Stagger (frames)": 2)j"), 0},
    {"OpenMaskReversedWithStroke", maskScene(openMask, R"j("Animation > Completion": {"keyframes": [[0, 0], [10, 100]]},
                                                         "Animation > Stagger (frames)": 3,
                                                         "Animation > Order Modifier": "Reverse",
                                                         "Original Path > Enable": true)j"), 0},
    {"HandlesAndStrokeOnly", maskScene(curvedClosedMask, R"j("Animation > Completion": {"keyframes": [[0, 0], [6, 100]]},
                                                     "Animation > Stagger (frames)": 2, "Vertices > Style": "None",
                                                     "Original Path > Enable": true)j"), 0},
    {"CornersWithoutMarksShowOnlyTheStroke", maskScene(closedMask, R"j("Animation > Completion": {"keyframes": [[0, 0], [6, 100]]},
                                                  "Animation > Stagger (frames)": 2, "Vertices > Style": "None",
                                                  "Original Path > Enable": true)j"), 0},
    // Eased, held and overshooting keys: the timing follows the curve the
    // frames are rendered from.
    {"TextEased", textScene(R"j("Animation > Completion": {"keyframes": [[0, 0, {"interpolation": "ease"}],
                                                                        [6, 100, {"interpolation": "ease"}]]},
                               "Animation > Stagger (frames)": 1.5)j"), 4},
    {"TextHeldThenJumps", textScene(R"j("Animation > Completion": {"keyframes": [[1, 0, {"interpolation": "hold"}], [5, 100]]},
                                      "Animation > Stagger (frames)": 0.37, "Original Path > Enable": true)j"), 4},
    {"MaskOvershootSettlesEarly", maskScene(closedMask, R"j("Animation > Completion": {"keyframes":
                                                              [[2, 0, {"ease": [33.33, 33.33], "speed": [0, 60]}],
                                                               [8, 100, {"interpolation": "ease"}]]},
                                                          "Animation > Stagger (frames)": 2)j"), 0},
    {"MaskDipsBeforeRising", maskScene(closedMask, R"j("Animation > Completion": {"keyframes":
                                                         [[2, 0, {"speed": [null, -40]}], [8, 100, {"speed": [200, null]}]]},
                                                     "Animation > Stagger (frames)": 2)j"), 0},
    {"NeverReachesFull", maskScene(openMask, R"j("Animation > Completion": {"keyframes": [[0, 0], [5, 60]]},
                                               "Animation > Stagger (frames)": 1)j"), 0},
    {"MaskDiagram", diagramScene(R"j("Animation > Completion": {"keyframes": [[0, 0], [6, 100]]},
                                   "Animation > Stagger (frames)": 1.5)j"), 0},
    {"MaskDiagramReversedWithStroke", diagramScene(R"j("Animation > Completion": {"keyframes": [[0, 0], [6, 100]]},
                                                     "Animation > Stagger (frames)": 2,
                                                     "Animation > Order Modifier": "Reverse",
                                                     "Original Path > Enable": true)j"), 0},
    {"MaskDiagramStrokeOnly", diagramScene(R"j("Animation > Completion": {"keyframes": [[0, 0], [6, 100]]},
                                             "Animation > Stagger (frames)": 2, "Vertices > Style": "None",
                                             "Handles > Enable": false, "Original Path > Enable": true)j"), 0},
};

void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

class TimingReport : public ::testing::TestWithParam<TimingCase> {};

// The report comes from `timing` and the pixels from `render` on the same file, and the two have
// to agree.
TEST_P(TimingReport, MatchesTheRenderedFrames) {
    const TimingCase& c = GetParam();
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), c.scene);
    const CommandResult r = runCommand({"timing", "scene.json"}, folder.file(""), capture.file("timing"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Reported reported = parseReport(r.out);
    // A fatal failure in there returns from crossCheck alone, so the outline check below still
    // runs.
    crossCheck(folder, capture, "scene.json", reported);
    if (c.lastOutline) {
        ASSERT_EQ(reported.pathComplete.size(), 4u) << r.out;  // "A" and "b", each with its counter
        EXPECT_EQ(reported.pathComplete.at(c.lastOutline), reported.complete) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, TimingReport, ::testing::ValuesIn(timingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimingReport, CountsVerticesAndSegmentsPerPath) {
    TempFolder folder, capture;
    // A constant 40 leaves no change to time, yet the counts are still printed and the command
    // succeeds.
    writeFile(folder.file("open.json"), maskScene(openMask, R"("Animation > Completion": 40)"));
    writeFile(folder.file("closed.json"), maskScene(closedMask, R"("Animation > Completion": 40)"));
    const auto open = runCommand({"timing", "open.json"}, folder.file(""), capture.file("open"));
    const auto closed = runCommand({"timing", "closed.json"}, folder.file(""), capture.file("closed"));
    ASSERT_EQ(open.status, 0) << open.err;
    ASSERT_EQ(closed.status, 0) << closed.err;
    EXPECT_TRUE(std::regex_search(open.out, std::regex(R"(mask 1 +3 +2)"))) << open.out;
    EXPECT_TRUE(std::regex_search(closed.out, std::regex(R"(mask 1 +3 +3)"))) << closed.out;
    EXPECT_NE(open.out.find("Completion holds 40 % without keyframes"), std::string::npos) << open.out;
}

TEST(TimingReport, SaysWhenTheSceneEndsBeforeTheDiagramIsComplete) {
    TempFolder folder, capture;
    std::string scene = textScene(R"j("Animation > Completion": {"keyframes": [[0, 0], [6, 100]]},
                                     "Animation > Stagger (frames)": 2)j");
    // 7 is the length of "[0, 60]". Should textScene write its range differently, find returns
    // npos and replace throws, so the test cannot go on with the longer scene.
    scene.replace(scene.find("[0, 60]"), 7, "[0, 9]");
    writeFile(folder.file("scene.json"), scene);
    const auto r = runCommand({"timing", "scene.json"}, folder.file(""), capture.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    const Reported reported = parseReport(r.out);
    // The gap is worked out from the report's own completion: one at frame 16 would have to read 7
    // frames.
    EXPECT_NE(r.out.find("the scene renders frames 0-9: its last frame comes " +
                         std::to_string(reported.complete - 9) + " frames before that"),
              std::string::npos)
        << r.out;
}

TEST(TimingReport, TimesEachEffectInstanceOnItsOwn) {
    TempFolder folder, capture;
    // The first literal is made a std::string because closedMask is a pointer, and two character
    // pointers cannot be added.
    writeFile(folder.file("scene.json"), std::string(R"j({"name": "scene", "width": 160, "height": 100, "frames": [0, 60],
      "layer": {"type": "shape", "masks": [{"path": ")j") + closedMask + R"j("}]},
      "effects": [{"Mask": 1, "Animation > Enable": true, "Animation > Completion": {"keyframes": [[0, 0], [6, 100]]}},
                  {"Mask": 1, "Animation > Enable": true, "Animation > Completion": {"keyframes": [[0, 0], [6, 100]]},
                   "Animation > Stagger (frames)": 2}]})j");
    const auto r = runCommand({"timing", "scene.json"}, folder.file(""), capture.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    // The heading of the second effect splits the report. It has to be found before the cuts
    // below, since substr throws on npos.
    const std::size_t second = r.out.find("Effect 2 of 2 (effects[1])");
    ASSERT_NE(second, std::string::npos) << r.out;
    // rfind from position 0 can match at the very beginning alone, so this checks how the report
    // starts.
    EXPECT_EQ(r.out.rfind("Effect 1 of 2 (effects[0])", 0), 0u) << r.out;
    // No stagger is given here, and the vertices finish together at the last keyframe, 6.
    EXPECT_EQ(parseReport(r.out.substr(0, second)).complete, 6) << r.out;
    // The third vertex runs 2 x 2 = 4 frames behind the first: 6 + 4 = 10.
    EXPECT_EQ(parseReport(r.out.substr(second)).complete, 10) << "three vertices, two frames apart: " << r.out;
}

struct MaskRow {
    int vertices;
    long start, complete;
};

std::vector<MaskRow> maskRows(const std::string& out) {
    std::vector<MaskRow> rows;
    const std::regex row(R"(\n  mask \d+ +(\d+) +\d+ +(\d+) +(\d+))");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), row); it != std::sregex_iterator(); ++it)
        rows.push_back({std::stoi((*it)[1]), std::stol((*it)[2]), std::stol((*it)[3])});
    return rows;
}

// One diagram: a row per mask, each starting a stagger step after the last
// vertex of the masks before it, and one line for the whole.
TEST(TimingReport, TimesAllMasksAsOneDiagram) {
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), diagramScene(R"j("Animation > Completion": {"keyframes": [[0, 0], [6, 100]]},
                                                        "Animation > Stagger (frames)": 2)j"));
    const auto r = runCommand({"timing", "scene.json"}, folder.file(""), capture.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Effect 1 of"), std::string::npos) << "one entry, one report: " << r.out;
    EXPECT_NE(r.out.find("scene.json: all 3 masks (10 vertices)"), std::string::npos) << r.out;
    const std::vector<MaskRow> rows = maskRows(r.out);
    ASSERT_EQ(rows.size(), 3u) << r.out;
    const int vertices[] = {3, 3, 4};
    int before = 0;
    for (std::size_t m = 0; m < rows.size(); ++m) {
        EXPECT_EQ(rows[m].vertices, vertices[m]) << "mask " << m + 1;
        EXPECT_EQ(rows[m].start, 1 + 2 * before) << "mask " << m + 1;
        before += vertices[m];
        EXPECT_EQ(rows[m].complete, 6 + 2 * (before - 1)) << "mask " << m + 1;
    }
    const Reported whole = parseReport(r.out);
    EXPECT_EQ(whole.start, 1);
    EXPECT_EQ(whole.complete, 6 + 2 * 9) << r.out;
}

TEST(TimingReport, BadInputIsStatusTwo) {
    TempFolder folder, capture;
    const auto missing = runCommand({"timing", "missing.json"}, folder.file(""), capture.file("missing"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("missing.json: cannot read the scene"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out, "");
}

// The starter scene: --duration N gives frames 0 to N - 1 with the last
// quarter holding the finished diagram, as measured on the rendered frames;
// the file records the chosen values.
TEST(NewScene, CompletesAtTheChosenFrame) {
    const struct {
        long duration;
        long complete;
    } cases[] = {{30, 21}, {48, 35}, {8, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE("--duration " + std::to_string(c.duration));
        TempFolder folder, capture;
        const auto made = runCommand({"new", "--text", "Knot", "--duration", std::to_string(c.duration), "-o", "scene.json"},
                                     folder.file(""), capture.file("new"));
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_NE(made.out.find("wrote scene.json: \"Knot\""), std::string::npos) << made.out;
        EXPECT_NE(made.out.find("complete at frame " + std::to_string(c.complete)), std::string::npos) << made.out;

        const scene::Json scene = scene::Json::parse(readFile(folder.file("scene.json")));
        EXPECT_EQ(scene["frames"], scene::Json::array({0, c.duration - 1}));
        EXPECT_TRUE(scene["effect"]["Animation > Stagger (frames)"].is_number());
        EXPECT_EQ(scene["effect"]["Animation > Completion"]["keyframes"].size(), 2u);

        const auto timing = runCommand({"timing", "scene.json"}, folder.file(""), capture.file("timing"));
        ASSERT_EQ(timing.status, 0) << timing.err;
        const Reported reported = parseReport(timing.out);
        EXPECT_EQ(reported.complete, c.complete) << timing.out;
        if (c.complete > 1) crossCheck(folder, capture, "scene.json", reported, "knot");
    }
}

// A logo of many shapes in rows and columns: rounded rects, circles and open paths.
std::string manyShapes(int count, int columns) {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + std::to_string(columns * 40) +
                      R"(" height=")" + std::to_string((count + columns - 1) / columns * 40) + R"(">)";
    for (int i = 0; i < count; ++i) {
        const std::string x = std::to_string(5 + i % columns * 40), y = std::to_string(5 + i / columns * 40);
        if (i % 3 == 0) svg += "<rect x=\"" + x + "\" y=\"" + y + R"(" width="28" height="24" rx="5"/>)";
        else if (i % 3 == 1) svg += "<circle cx=\"" + x + "\" cy=\"" + y + R"x(" r="12" transform="translate(14 14)"/>)x";
        else svg += "<path d=\"M " + x + " " + y + " l 30 6 l -18 22\"/>";
    }
    return svg + "</svg>";
}

TEST(NewScene, DrawsALogoInShapeAfterShape) {
    TempFolder folder, capture;
    writeFile(folder.file("logo.svg"), manyShapes(40, 8));
    const auto made = runCommand({"new", "logo.svg", "--duration", "48"}, folder.file(""), capture.file("new"));
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    const scene::Json scene = scene::Json::parse(readFile(folder.file("logo.json")));
    EXPECT_EQ(scene["frames"], scene::Json::array({0, 47}));
    EXPECT_EQ(scene["effect"]["Mask"], "all");

    const auto timing = runCommand({"timing", "logo.json"}, folder.file(""), capture.file("timing"));
    ASSERT_EQ(timing.status, 0) << timing.err;
    const Reported whole = parseReport(timing.out);
    EXPECT_EQ(whole.complete, 35) << timing.out;
    const std::vector<MaskRow> rows = maskRows(timing.out);
    ASSERT_EQ(rows.size(), 40u) << timing.out;
    for (std::size_t m = 1; m < rows.size(); ++m)
        EXPECT_GE(rows[m].start, rows[m - 1].start) << "mask " << m + 1 << " starts before mask " << m;
    EXPECT_GT(rows.back().start, rows.front().start) << timing.out;
    crossCheck(folder, capture, "logo.json", whole, "logo");
}

// Without --duration, two seconds; a logo whose vertices the smallest stagger
// step cannot spread over the frames is said so and takes longer.
TEST(NewScene, TwoSecondsUnlessTooManyVertices) {
    TempFolder folder, capture;
    writeFile(folder.file("few.svg"), manyShapes(4, 4));
    writeFile(folder.file("dense.svg"), manyShapes(150, 15));
    const auto few = runCommand({"new", "few.svg"}, folder.file(""), capture.file("few"));
    ASSERT_EQ(few.status, 0) << few.err;
    EXPECT_EQ(scene::Json::parse(readFile(folder.file("few.json")))["frames"], scene::Json::array({0, 47}));
    EXPECT_NE(few.out.find("complete at frame 35"), std::string::npos) << few.out;

    const auto dense = runCommand({"new", "dense.svg", "--duration", "8"}, folder.file(""), capture.file("dense"));
    ASSERT_EQ(dense.status, 0) << dense.err;
    EXPECT_NE(dense.err.find("dense.svg: "), std::string::npos) << dense.err;
    EXPECT_NE(dense.err.find("vertices are more than the smallest stagger step (0.01 frames) spreads over frames 0-5; "
                             "the reveal is lengthened"),
              std::string::npos)
        << dense.err;
    const auto timing = runCommand({"timing", "dense.json"}, folder.file(""), capture.file("timing"));
    ASSERT_EQ(timing.status, 0) << timing.err;
    const Reported whole = parseReport(timing.out);
    EXPECT_GT(whole.complete, 5) << timing.out;
    const scene::Json scene = scene::Json::parse(readFile(folder.file("dense.json")));
    EXPECT_EQ(scene["effect"]["Animation > Stagger (frames)"], 0.01);
    EXPECT_EQ(scene["frames"][1].get<long>(), whole.complete + 2) << "the hold of 8 frames after the reveal";
}

TEST(NewScene, RefusesWhatItCannotDo) {
    TempFolder folder, capture;
    writeFile(folder.file("taken.json"), "{}");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"new", "-o", "x.json"}, "give the text to draw"},
        {{"new", "--text", "Hi", "-o", "taken.json"}, "taken.json: exists already; give --force"},
        {{"new", "--text", "Hi", "--font", "Knotwisp Nonesuch", "-o", "x.json"}, "--font: font \"Knotwisp Nonesuch\""},
        {{"new", "--text", "   ", "-o", "x.json"}, "draws no outlines"},
        {{"new", "--text", "Hi", "--duration", "2", "-o", "x.json"}, "--duration 2: expected 3 or more frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = runCommand(c.args, folder.file(""), capture.file("run"));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(readFile(folder.file("taken.json")), "{}");
    EXPECT_FALSE(std::filesystem::exists(folder.file("x.json")));
}

}  // namespace
}  // namespace cli::testing
