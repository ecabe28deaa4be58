// File names sent to the workers: every byte comes back, UTF-8 or not, and a
// scene in a folder with a Latin-1 name renders.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "cli/command_run.h"
#include "cli/temp_folder.h"
#include "frames/wire_text.h"

namespace cli::testing {
namespace {

TEST(WireText, EveryByteComesBack) {
    const struct {
        std::string bytes, wire;
    } cases[] = {
        {"/plain/scene", "/plain/scene"},
        {"/caf\xc3\xa9", "/caf\xc3\xa9"},          // UTF-8 as it is
        {"/caf\xe9", "/caf%E9"},                     // Latin-1
        {"50%", "50%25"},                            // the escape itself
        {"\xc3", "%C3"},                             // a character cut short
        {"\xed\xa0\x80", "%ED%A0%80"},               // a surrogate, never UTF-8
        {"\xc0\xaf", "%C0%AF"},                      // an overlong form
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frames::toWireText(c.bytes), c.wire);
        EXPECT_EQ(frames::fromWireText(frames::toWireText(c.bytes)), c.bytes);
    }
    for (const char* bad : {"%", "%4", "%G0"}) EXPECT_THROW(frames::fromWireText(bad), std::invalid_argument) << bad;
}

TEST(WireText, ASceneInALatin1FolderRenders) {
    TempFolder folder, capture;
    const std::string dir = folder.file("caf\xe9");
    std::filesystem::create_directory(dir);
    writeFile(dir + "/scene.json", R"({"name": "x", "width": 8, "height": 8, "layer": {"type": "solid"}})");
    const CommandResult r =
        runCommand({"render", "caf\xe9/scene.json", "-o", "out\xe9", "--jobs", "2"}, folder.file(""), capture.file("r"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(folder.file("out\xe9/x_0000.png")));
}

}  // namespace
}  // namespace cli::testing
