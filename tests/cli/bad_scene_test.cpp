// Bad input of every kind: one clear message naming the file and the place,
// exit status 2, and nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frames/image_writer.h"
#include "cli/command_run.h"
#include "cli/temp_folder.h"
#include "emulator/worlds/owned_world.h"

namespace cli::testing {
namespace {

// One bad input with the message it must produce. The fault lies in the scene, in the options, or
// in the two together, as when a large frame meets a small --memory.
struct BadCase {
    // Also the last part of the test's name, so it must be unique and made of letters and digits,
    // as GoogleTest requires.
    const char* name;
    // Written exactly as given, so it need not be valid JSON. Messages that give a line and column
    // depend on its spaces and newlines: reformatting such a scene moves the place it reports.
    std::string scene;              // written to scene.json
    // Left empty when the scene alone is at fault. The option cases pair a scene that is fine with
    // one bad option, so the message can be about nothing else.
    std::vector<std::string> args;  // after "render scene.json"
    // Searched for anywhere in the error output, so a case can leave out the part that may vary:
    // ImageMissing stops after "layer.image: " and says nothing of the reason that follows.
    std::string message;            // a key part of what it must print
};

// A shape layer with one mask and the given effect settings.
std::string shapeScene(const std::string& effect) {
    // The argument is pasted between the braces of "effect", so it is a list of "key": value pairs
    // without braces of its own. An empty string gives an effect with no settings, which is a
    // valid scene for the option cases. The single mask is why "Mask": 2 is reported as outside 1
    // to 1.
    return R"({"width": 64, "height": 48, "layer": {"type": "shape", "masks": [{"path": "M 4 4 C 20 0 40 0 60 4"}]},
  "effect": {)" + effect + "}}";
}

// The same scene with Completion keyed by `keys`.
std::string completionKeys(const std::string& keys) {
    return shapeScene(R"("Animation > Completion": {"keyframes": [)" + keys + "]}");
}

const BadCase badCases[] = {
    {"Syntax", "{\n  \"width\": 64,\n  \"height\" 48\n}", {}, "scene.json:3:13: syntax error"},
    {"Truncated", "{\"width\": 64", {}, "scene.json:1:13: syntax error: unexpected end of input"},
    {"NumberTooLarge", "{\"width\": 1e400, \"height\": 48, \"layer\": {\"type\": \"shape\"}}", {},
     "scene.json:1:11: 1e400 is too large for a number"},
    {"VertexTooLarge",
     "{\"width\": 64, \"height\": 48, \"layer\": {\"type\": \"shape\", \"masks\": [{\"vertices\": [\n"
     "  [0, 0, 0, 0, 0, 0],\n  [1, -1e400, 0, 0, 0, 0]]}]}}",
     {}, "scene.json:3:7: -1e400 is too large for a number"},
    {"KeyTwice", R"({"width": 64, "width": 65, "height": 48, "layer": {"type": "shape"}})", {},
     "scene.json: width: given twice"},
    {"WrongType", R"({"width": "wide", "height": 48, "layer": {"type": "shape"}})", {},
     "scene.json: width: \"wide\" is a string; expected a whole number from 1 to 16384"},
    {"SizeOutOfRange", R"({"width": 64, "height": 20000, "layer": {"type": "shape"}})", {},
     "scene.json: height: 20000 is outside 1 to 16384"},
    {"MissingKey", R"({"width": 64, "layer": {"type": "shape"}})", {}, "scene.json: \"height\" is missing"},
    {"UnknownKey", R"({"widht": 64, "height": 48, "layer": {"type": "shape"}})", {},
     "scene.json: widht: unknown key; did you mean \"width\"?"},
    {"UnknownLayerKey", R"({"width": 64, "height": 48, "layer": {"type": "shape", "colour": "#ffffff"}})", {},
     "scene.json: layer.colour: unknown key; did you mean \"color\"?"},
    {"LayerType", R"({"width": 64, "height": 48, "layer": {"type": "vector"}})", {},
     "scene.json: layer.type: \"vector\" is not a layer type"},
    {"NameEscapes", R"({"name": "../up", "width": 64, "height": 48, "layer": {"type": "shape"}})", {},
     "scene.json: name: \"../up\" cannot name output files"},
    {"HiddenName", R"({"name": ".hidden", "width": 64, "height": 48, "layer": {"type": "shape"}})", {},
     "scene.json: name: \".hidden\" cannot name output files"},
    {"Fps", R"({"width": 64, "height": 48, "fps": 0, "layer": {"type": "shape"}})", {}, "scene.json: fps: 0 is outside"},
    {"Depth", R"({"width": 64, "height": 48, "depth": 12, "layer": {"type": "shape"}})", {},
     "scene.json: depth: 12 is not a depth; expected 8, 16 or 32"},
    {"FramesBackwards", R"({"width": 64, "height": 48, "frames": [5, 2], "layer": {"type": "shape"}})", {},
     "scene.json: frames: the last frame 2 comes before the first 5"},
    {"Downsample", R"({"width": 64, "height": 48, "downsample": [0, 1], "layer": {"type": "shape"}})", {},
     "scene.json: downsample[0]: 0 is outside 1 to 64"},
    {"Colour", R"({"width": 64, "height": 48, "layer": {"type": "solid", "color": "#ff999"}})", {},
     "scene.json: layer.color: \"#ff999\" is not a colour"},
    {"ColourAsList", R"j({"width": 64, "height": 48, "layer": {"type": "solid", "color": [0, 128, 255, 1]}})j", {},
     "scene.json: layer.color: a colour is written as text, e.g. \"#0080ff\" or \"rgb(0, 128, 255)\""},
    {"ColourFunction", R"j({"width": 64, "height": 48, "layer": {"type": "solid", "color": "rgb(300, 0, 0)"}})j", {},
     "scene.json: layer.color: \"rgb(300, 0, 0)\" is not a colour"},
    {"FramesText", R"({"width": 64, "height": 48, "frames": "9-3", "layer": {"type": "shape"}})", {},
     "scene.json: frames: \"9-3\": the last frame comes before the first"},
    {"FontNotInstalled",
     R"({"width": 64, "height": 48, "layer": {"type": "text", "text": {"string": "A", "font": "Knotwisp Nonesuch Serif"}}})",
     {}, "scene.json: layer.text.font: font \"Knotwisp Nonesuch Serif\" is not installed"},
    {"SvgPath", R"({"width": 64, "height": 48, "layer": {"type": "shape", "masks": [{"path": "M 4 4 L x"}]}})", {},
     "scene.json: layer.masks[0].path: at character 9 of the path data"},
    {"VertexShort", R"({"width": 64, "height": 48, "layer": {"type": "shape", "masks": [{"vertices": [[1, 2, 3], [4, 5, 6, 7, 8, 9]]}]}})",
     {}, "scene.json: layer.masks[0].vertices[0]: a list of 3 items; expected a vertex"},
    {"VertexText", R"({"width": 64, "height": 48, "layer": {"type": "shape", "masks": [{"vertices": [[1, 2, 3, 4, 5, 6], [4, 5, "6", 7, 8, 9]]}]}})",
     {}, "scene.json: layer.masks[0].vertices[1][2]: \"6\" is a string; expected a number from -1000000 to 1000000"},
    {"VertexFar", R"({"width": 64, "height": 48, "layer": {"type": "shape", "masks": [{"vertices": [[1, 2, 3, 4, 5, 6], [4, 5, 6, 7, 8, -2e6]]}]}})",
     {}, "scene.json: layer.masks[0].vertices[1][5]: -2000000 is outside -1000000 to 1000000"},
    {"ImageMissing", R"({"width": 4, "height": 4, "layer": {"type": "image", "image": "missing.png"}})", {},
     "scene.json: layer.image: "},
    {"TextAlign", R"({"width": 8, "height": 8, "layer": {"type": "text", "text": {"string": "A", "align": "middle"}}})",
     {}, "scene.json: layer.text.align: \"middle\" is not an alignment; expected \"left\", \"center\" or \"right\""},
    {"TextPosition", R"({"width": 8, "height": 8, "layer": {"type": "text", "text": {"string": "A", "position": "top"}}})",
     {}, "scene.json: layer.text.position: \"top\" is a string; expected a baseline position [x, y] in layer pixels, or "
         "\"center\""},
    {"KeyOfOtherLayerTypes", R"({"width": 4, "height": 4, "layer": {"type": "image", "image": "small.png", "color": "red"}})",
     {}, "scene.json: layer.color: \"color\" is a key of shape and solid layers, not of image layers"},
    {"KeyOfTextLayers", R"({"width": 4, "height": 4, "layer": {"type": "shape", "text": {"string": "A"}}})", {},
     "scene.json: layer.text: \"text\" is a key of text layers, not of shape layers"},
    {"ImageFit", R"({"width": 8, "height": 4, "layer": {"type": "image", "image": "small.png", "fit": "fill"}})", {},
     "scene.json: layer.fit: \"fill\" is not a fit; expected \"none\", \"contain\", \"cover\" or \"stretch\""},
    {"ImageKind", R"({"width": 8, "height": 4, "layer": {"type": "image", "image": "scene.json"}})", {},
     "\".json\" is not footage this command reads"},
    {"UnknownParameter", shapeScene(R"("Vertices > Sise": 3)"), {},
     "scene.json: effect.\"Vertices > Sise\": the effect has no parameter \"Vertices > Sise\"; nearest: \"Vertices > Size\""},
    {"Group", shapeScene(R"("Handles > Caps": 3)"), {}, "effect.\"Handles > Caps\": \"Handles > Caps\" is a group"},
    {"SliderOutOfRange", shapeScene(R"("Vertices > Size": 250)"), {},
     "scene.json: effect.\"Vertices > Size\": 250 is outside 0 to 100"},
    {"SliderType", shapeScene(R"("Vertices > Size": "big")"), {},
     "effect.\"Vertices > Size\": \"big\" is a string; expected a number from 0 to 100"},
    {"Checkbox", shapeScene(R"("Handles > Enable": 1)"), {},
     "effect.\"Handles > Enable\": 1 is a whole number; expected true or false"},
    {"PopupName", shapeScene(R"("Vertices > Style": "Star")"), {},
     "effect.\"Vertices > Style\": \"Star\" is not a choice; expected one of \"None\", \"Circle\""},
    {"PopupSeparator", shapeScene(R"("Handles > Caps > Style": 2)"), {},
     "effect.\"Handles > Caps > Style\": choice 2 is a separator"},
    {"ParamColour", shapeScene(R"("Vertices > Color": "orangey")"), {},
     "effect.\"Vertices > Color\": \"orangey\" is not a colour: \"#rrggbb\" or \"#rgb\", a CSS name"},
    {"ParamColourAlpha", shapeScene(R"("Vertices > Color": "#ff000080")"), {},
     "effect.\"Vertices > Color\": \"#ff000080\" is not opaque, and the effect's colours have no alpha"},
    {"ParamColourAsList", shapeScene(R"j("Vertices > Color": [255, 122, 26])j"), {},
     "effect.\"Vertices > Color\": a colour is written as text, e.g. \"#ff7a1a\" or \"rgb(255, 122, 26)\", not as a "
     "list of numbers"},
    {"ParamColourHue", shapeScene(R"j("Vertices > Color": "hsl(30, 100%, 150%)")j"), {},
     "effect.\"Vertices > Color\": \"hsl(30, 100%, 150%)\" is not a colour"},
    {"KeyframesWithoutKey", shapeScene(R"j("Animation > Completion": [[0, 0], [24, 100]])j"), {},
     "to keyframe \"Animation > Completion\" write {\"keyframes\": [[0,0],[24,100]]}"},
    {"NameByItsEnd", shapeScene(R"("Size": 3)"), {},
     "effect.Size: the effect has no parameter \"Size\"; nearest: \"Vertices > Size\" or \"Handles > Caps > Size\""},
    {"MaskMissing", shapeScene(R"("Mask": 2)"), {}, "scene.json: effect.Mask: 2 is outside 1 to 1"},
    {"KeyframesNotAllowed", shapeScene(R"("Animation > Enable": {"keyframes": [[0, true]]})"), {},
     "effect.\"Animation > Enable\": \"Animation > Enable\" cannot be keyframed"},
    {"KeyframeValue", shapeScene(R"("Animation > Completion": {"keyframes": [[0, 0], [10, 120]]})"), {},
     "effect.\"Animation > Completion\".keyframes[1][1]: 120 is outside 0 to 100"},
    {"KeyframeTwice", shapeScene(R"("Animation > Completion": {"keyframes": [[4, 0], [4, 50]]})"), {},
     "keyframes[1][0]: a second keyframe at frame 4"},
    // A keyframe's options, [frame, value, {...}]: one message at the option.
    {"KeyframeTooLong", completionKeys(R"([0, 0, {}, 1], [10, 100])"), {},
     "keyframes[0]: a list of 4 items; expected a keyframe [frame, value] or [frame, value, {options}]"},
    {"KeyOptionsNotAnObject", completionKeys(R"([0, 0, "ease"], [10, 100])"), {},
     "keyframes[0][2]: \"ease\" is a string; expected an object"},
    {"KeyOptionUnknown", completionKeys(R"([0, 0, {"eas": [50, 50]}], [10, 100])"), {},
     "keyframes[0][2].eas: unknown key; did you mean \"ease\"?"},
    {"InterpolationUnknown", completionKeys(R"([0, 0, {"interpolation": "smooth"}], [10, 100])"), {},
     "keyframes[0][2].interpolation: \"smooth\" is not an interpolation; expected \"linear\", \"ease\" or \"hold\""},
    {"InterpolationNotAPair", completionKeys(R"([0, 0, {"interpolation": ["ease"]}], [10, 100])"), {},
     "keyframes[0][2].interpolation: a list of 1 item; expected [in, out]"},
    {"HoldOnTheWayIn", completionKeys(R"([0, 0], [10, 100, {"interpolation": ["hold", "linear"]}])"), {},
     "keyframes[1][2].interpolation[0]: \"hold\" is a keyframe's way out"},
    {"InfluenceZero", completionKeys(R"([0, 0, {"ease": [0, 50]}], [10, 100])"), {},
     "keyframes[0][2].ease[0]: 0 is outside 0.1 to 100"},
    {"InfluenceOver100", completionKeys(R"([0, 0, {"ease": [50, 150]}], [10, 100])"), {},
     "keyframes[0][2].ease[1]: 150 is outside 0.1 to 100"},
    {"InfluenceNotAPair", completionKeys(R"([0, 0, {"ease": 33.33}], [10, 100])"), {},
     "keyframes[0][2].ease: 33.33 is a number; expected [in, out]: the influences in percent"},
    {"InfluenceOnALinearSide", completionKeys(R"([0, 0, {"interpolation": ["linear", "ease"], "ease": [50, 50]}], [10, 100])"),
     {}, "keyframes[0][2].ease[0]: the keyframe's way in is linear; only an eased side takes an influence"},
    {"SpeedOnAHeldSide", completionKeys(R"([0, 0, {"interpolation": "hold", "speed": [null, 3]}], [10, 100])"), {},
     "keyframes[0][2].speed[1]: the keyframe's way out holds; only an eased side takes a speed"},
    {"SpeedText", completionKeys(R"([0, 0, {"speed": [0, "fast"]}], [10, 100])"), {},
     "keyframes[0][2].speed[1]: \"fast\" is a string; expected a number from -10000000 to 10000000"},
    {"ColourSpeed", shapeScene(R"("Vertices > Color": {"keyframes": [[0, "red", {"speed": [0, 5]}], [9, "blue"]]})"), {},
     "effect.\"Vertices > Color\".keyframes[0][2].speed: a colour eases each channel to speed 0"},
    {"PopupEased", shapeScene(R"("Vertices > Style": {"keyframes": [[0, "Circle", {"interpolation": "ease"}], [9, "None"]]})"),
     {}, "keyframes[0][2].interpolation: \"Vertices > Style\" is a popup: its keyframes hold until the next"},
    {"CheckboxInfluence", shapeScene(R"("Handles > Enable": {"keyframes": [[0, true, {"ease": [50, 50]}], [9, false]]})"),
     {}, "keyframes[0][2].ease: \"Handles > Enable\" is a checkbox: its keyframes hold until the next"},
    {"OutputIsAFile", shapeScene(""), {"-o", "scene.json"}, "output folder scene.json: exists and is not a folder"},
    {"OutputUnderAFile", shapeScene(""), {"-o", "scene.json/frames"}, "output folder scene.json/frames: cannot create it"},
    {"FramesOption", shapeScene(""), {"--frames", "9-3"}, "--frames 9-3: the last frame comes before the first"},
    {"FramesOutsideTheScene", shapeScene(""), {"--frames", "60-80"},
     "--frames 60-80: none of these frames are in the scene, whose frames are 0; give frames within 0"},
    {"FramesPartlyOutsideTheScene", R"({"width": 64, "height": 48, "frames": "0-48", "layer": {"type": "shape"}})", {"--frames", "40-60"},
     "--frames 40-60: some of these frames are in the scene, whose frames are 0-48; give frames within 0-48"},
    {"ExrNeeds32", shapeScene(""), {"--format", "exr"}, "--format exr: OpenEXR frames need a depth of 32"},
    {"FrameTooBigForMemory", R"({"width": 4096, "height": 4096, "depth": 32, "layer": {"type": "shape"}})",
     {"--memory", "1G"},
     "scene.json: a 4096 x 4096 frame at 32 bits per channel needs about 1.2 GB of memory to render, and "
     "--memory allows 1.0 GB"},
    {"MemoryOption", shapeScene(""), {"--memory", "lots"}, "--memory lots: not a size"},
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside BadCase. Without it
// a failing case is printed as the raw bytes of the struct.
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

// Holds no state: each case makes its own folders in the test body, so the cases can run in any
// order.
class BadScene : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScene, ExplainsAndWritesNothing) {
    const BadCase& c = GetParam();
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), c.scene);
    auto small = emulator::OwnedWorld::create(4, 4, PF_PixelFormat_ARGB32, true);
    frames::writeFrame(small.world(), small.format(), frames::FrameFileType::Png8, folder.file("small.png"));
    auto before = folder.entries();

    std::vector<std::string> args{"render", "scene.json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CommandResult r = runCommand(args, folder.file(""), capture.file("run"));

    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << "printed: " << r.err << "expected: " << c.message;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one message, printed: " << r.err;
    EXPECT_EQ(r.out, "");
    auto after = folder.entries();
    std::sort(before.begin(), before.end()), std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "the command left files behind";
}

INSTANTIATE_TEST_SUITE_P(Render, BadScene, ::testing::ValuesIn(badCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cli::testing
