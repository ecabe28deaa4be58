// The page's render settings: each read into the command's options or
// refused with a message naming the setting, and the folder held inside the
// scene's folder however the request spells it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "cli/temp_folder.h"
#include "platform/input_error.h"
#include "studio/render_settings.h"

namespace studio::testing {
namespace {

namespace fs = std::filesystem;
using cli::testing::TempFolder;

// The message renderSettings refuses `body` with, or nothing.
std::optional<std::string> refusal(const std::string& body, const fs::path& dir) {
    try {
        renderSettings(scene::Json::parse(body), dir);
    } catch (const platform::InputError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

TEST(RenderSettings, ReadsThePagesSettingsAsTheCommandsOptions) {
    TempFolder folder;
    const auto options = renderSettings(
        scene::Json::parse(R"({"format": "mov", "folder": "clips/a", "frames": "3-9", "transparent": true, "depth": 16})"),
        folder.file(""));
    EXPECT_EQ(options.format, "mov");
    EXPECT_EQ(options.frames, "3-9");
    EXPECT_TRUE(options.transparent);
    EXPECT_EQ(options.depth, 16);
    EXPECT_EQ(options.outDir, (fs::canonical(folder.file("")) / "clips/a").string());

    const auto defaults = renderSettings(scene::Json::object(), folder.file(""));
    EXPECT_EQ(defaults.format, "");
    EXPECT_EQ(defaults.frames, "") << "the scene's frames";
    EXPECT_FALSE(defaults.transparent);
    EXPECT_EQ(defaults.depth, 0) << "the scene's depth";
    EXPECT_EQ(defaults.outDir, (fs::canonical(folder.file("")) / "knotwisp-out").string());
}

TEST(RenderSettings, RefusesEachBadSettingNamingIt) {
    TempFolder folder;
    struct Case {
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {R"([])", "the render settings must be a JSON object"},
        {R"({"speed": 2})", R"("speed": not a render setting)"},
        {R"({"format": 3})", R"("format": expected text, not a number)"},
        {R"({"format": "tiff"})", R"("format" tiff: expected one of png, exr, mov, webm, mp4, gif)"},
        {R"({"format": "PNG"})", R"("format" PNG: expected one of)"},
        {R"({"depth": 12})", R"("depth" 12: expected 8, 16 or 32 bits per channel)"},
        {R"({"depth": 0})", R"("depth" 0: expected 8, 16 or 32)"},
        {R"({"depth": 4294967304})", R"("depth" 4294967304: expected 8, 16 or 32)"},
        {R"({"depth": "8"})", R"("depth": expected 8, 16 or 32 (or null for the scene's), not text)"},
        {R"({"depth": 8.5})", R"("depth": expected 8, 16 or 32 (or null for the scene's), not a number)"},
        {R"({"transparent": "yes"})", R"("transparent": expected true or false, not text)"},
        {R"({"frames": 5})", R"("frames": expected text, not a number)"},
        {R"({"folder": ["out"]})", R"("folder": expected text, not a list)"},
    };
    for (const Case& c : cases) {
        const auto message = refusal(c.body, folder.file(""));
        ASSERT_TRUE(message) << c.body << " was taken";
        EXPECT_NE(message->find(c.message), std::string::npos) << c.body << ": " << *message;
    }
}

TEST(RenderFolder, StaysInsideTheScenesFolder) {
    TempFolder scene;
    TempFolder elsewhere;
    const fs::path base = fs::canonical(scene.file(""));
    fs::create_directories(base / "sub");
    fs::create_directory_symlink(base / "sub", base / "link-in");
    fs::create_directory_symlink(fs::canonical(elsewhere.file("")), base / "link-out");
    fs::create_directory_symlink("..", base / "sub" / "link-up");
    fs::create_directory_symlink("../..", base / "sub" / "link-out-relative");
    fs::create_directory_symlink("link-out-relative", base / "sub" / "chain");
    fs::create_directory_symlink(base / "missing", base / "dangling");
    struct Case {
        const char* folder;
        const char* inside;   // where it resolves to, under the scene's folder; null: refused
        const char* message;  // of a refusal
    };
    const Case cases[] = {
        {"out", "out", nullptr},
        {"a/b/c", "a/b/c", nullptr},
        {"./out", "out", nullptr},
        {"out/", "out", nullptr},
        {"link-in/x", "sub/x", nullptr},
        {"sub/link-up", "", nullptr},
        {"", nullptr, "no folder is given"},
        {"/tmp/out", nullptr, "is an absolute path"},
        {"../out", nullptr, "climbs out with \"..\""},
        {"a/../../out", nullptr, "climbs out with \"..\""},
        {"sub/..", nullptr, "climbs out with \"..\""},
        {"link-out", nullptr, "leads outside the scene's folder through the symbolic link"},
        {"link-out/deeper", nullptr, "leads outside the scene's folder through the symbolic link"},
        {"sub/link-out-relative", nullptr, "leads outside the scene's folder through the symbolic link"},
        {"sub/chain/x", nullptr, "leads outside the scene's folder through the symbolic link"},
        {"dangling/x", nullptr, "passes a symbolic link to nothing"},
        {"a\nb", nullptr, "holds a control character"},
    };
    for (const Case& c : cases) {
        try {
            const fs::path resolved = confinedFolder(c.folder, base);
            ASSERT_TRUE(c.inside) << c.folder << " was taken, as " << resolved;
            EXPECT_EQ(resolved, *c.inside ? base / c.inside : base) << c.folder;
        } catch (const platform::InputError& e) {
            const std::string message = e.what();
            ASSERT_FALSE(c.inside) << c.folder << " was refused: " << message;
            EXPECT_EQ(message.rfind("\"folder\": ", 0), 0u) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << c.folder << ": " << message;
            EXPECT_NE(message.find("give a folder inside the scene's folder " + base.string()), std::string::npos)
                << message;
        }
    }
    EXPECT_FALSE(fs::exists(base / "missing")) << "nothing is made while checking";
}

}  // namespace
}  // namespace studio::testing
