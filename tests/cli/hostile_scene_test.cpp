// Scene files made to break the reader: nesting deep enough to overflow a
// recursive walk, text in another encoding than UTF-8, a name no file can
// carry. Every subcommand that reads a scene refuses them with one message
// naming the file and the place.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "cli/command_run.h"
#include "cli/expect_refused.h"
#include "cli/temp_folder.h"
#include "platform/input_error.h"
#include "scene/scene_json.h"

namespace cli::testing {
namespace {

const std::string shapeLayer = R"("layer": {"type": "shape", "masks": [{"path": "M 4 4 L 60 40"}]})";

// `depth` lists, one inside the other.
std::string nestedLists(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// `depth` objects, each the value of the one around it: {"a": {"a": ... 0}}.
std::string nestedObjects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "{\"a\": ";
    return text + "0" + std::string(depth, '}');
}

std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string wide;
    for (char c : ascii) wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return wide;
}

struct HostileCase {
    const char* name;
    std::string scene;
    std::string message;
};

const std::string plainScene = R"({"width": 64, "height": 48, )" + shapeLayer + "}";

const HostileCase hostileCases[] = {
    // 180 KB: past the depth a recursive walk of the document survives.
    {"NestedNinetyThousandDeep",
     R"({"width": 64, "height": 48, )" + shapeLayer + R"(, "effect": {"Vertices > Size": )" + nestedLists(90000) + "}}",
     "scene.json:1:223: lists and objects nested more than 100 deep"},
    {"NestedObjects", "{\"width\": 64,\n \"layer\": " + nestedObjects(200) + "}",
     "scene.json:2:605: lists and objects nested more than 100 deep"},
    {"Latin1", "{\"width\": 64, \"height\": 48,\n  \"name\": \"caf\xE9\", " + shapeLayer + "}",
     "scene.json:2:15: the byte 0xE9 is not UTF-8"},
    {"Latin1AfterByteOrderMark", "\xEF\xBB\xBF{\"name\": \"\xE9\", \"width\": 64, \"height\": 48, " + shapeLayer + "}",
     "scene.json:1:11: the byte 0xE9 is not UTF-8"},
    {"Latin1AfterUtf8", "{\"name\": \"\xC3\xA9t\xE9\", \"width\": 64, \"height\": 48, " + shapeLayer + "}",
     "scene.json:1:13: the byte 0xE9 is not UTF-8"},
    {"Utf8Overlong", "{\"name\": \"\xC0\xAF\", \"width\": 64, \"height\": 48, " + shapeLayer + "}",
     "scene.json:1:11: the byte 0xC0 is not UTF-8"},
    {"Utf8Surrogate", "{\"name\": \"\xED\xA0\x80\", \"width\": 64, \"height\": 48, " + shapeLayer + "}",
     "scene.json:1:11: the byte 0xED is not UTF-8"},
    {"Utf16LittleEndianWithMark", "\xFF\xFE" + utf16(plainScene, false), "scene.json is UTF-16; save it as UTF-8"},
    {"Utf16BigEndianWithMark", "\xFE\xFF" + utf16(plainScene, true), "scene.json is UTF-16; save it as UTF-8"},
    {"Utf16WithoutMark", utf16(plainScene, false), "scene.json is UTF-16; save it as UTF-8"},
    {"Utf32WithMark", std::string("\xFF\xFE\0\0", 4) + "{\0\0\0", "scene.json is UTF-32; save it as UTF-8"},
    {"NameLongerThanAFileName", R"({"name": ")" + std::string(300, 'n') + R"(", "width": 64, "height": 48, )" +
                                    shapeLayer + "}",
     "300 bytes is too long to name output files; expected at most 160"},
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileScene : public ::testing::TestWithParam<std::tuple<HostileCase, const char*>> {};

TEST_P(HostileScene, IsRefusedNamingThePlace) {
    const auto& [c, subcommand] = GetParam();
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), c.scene);
    const CommandResult r = runCommand({subcommand, "scene.json"}, folder.file(""), capture.file("run"));
    expectRefused(r, c.message);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"scene.json"}) << "the command left files behind";
}

INSTANTIATE_TEST_SUITE_P(Subcommands, HostileScene,
                         ::testing::Combine(::testing::ValuesIn(hostileCases),
                                            ::testing::Values("render", "timing", "panel")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

TEST(HostileScene, NestingUpToTheLimitParses) {
    EXPECT_NO_THROW(scene::parseJson(nestedLists(100), "scene.json"));
    try {
        scene::parseJson(nestedLists(101), "scene.json");
        ADD_FAILURE() << "101 levels parsed";
    } catch (const platform::InputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "scene.json:1:101: lists and objects nested more than 100 deep; a scene needs only a few levels");
    }
}

// A byte-order mark is how some editors save UTF-8; the scene still renders.
TEST(HostileScene, ByteOrderMarkedUtf8Renders) {
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), "\xEF\xBB\xBF" R"({"name": "caf)" "\xC3\xA9" R"(", "width": 64, "height": 48,
      "frames": 0, )" + shapeLayer + "}");
    const CommandResult r = runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("run"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(folder.file("out/caf\xC3\xA9_0000.png")));
}

// The longest name there is room for still names its frames.
TEST(HostileScene, TheLongestNameNamesFrames) {
    TempFolder folder, capture;
    const std::string name(160, 'n');
    writeFile(folder.file("scene.json"),
              R"({"name": ")" + name + R"(", "width": 64, "height": 48, "frames": 9999999, )" + shapeLayer + "}");
    const CommandResult r = runCommand({"render", "scene.json", "-o", "out"}, folder.file(""), capture.file("run"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(folder.file("out/" + name + "_9999999.png")));
}

}  // namespace
}  // namespace cli::testing
