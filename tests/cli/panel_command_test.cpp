// `knotwisp panel`: the panel a user sees for a scene, compared with the expected text.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_run.h"
#include "temp_folder.h"

namespace cli::testing {
namespace {


// One run of the command and the file its output must equal. An empty scene leaves the path
// argument off.
struct PanelCase {
    const char* scene;     // under tests/cli/panel/
    const char* expected;  // under tests/cli/panel/
    bool all;
};

class PanelCommand : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelCommand, PrintsThePanelAsAUserSeesIt) {
    const PanelCase& c = GetParam();
    const std::string dir = std::string(KNOTWISP_TEST_DATA_DIR) + "/cli/panel/";
    TempFolder folder, capture;
    std::vector<std::string> args{"panel"};
    if (*c.scene) args.push_back(dir + c.scene);
    if (c.all) args.push_back("--all");
    const CommandResult r = runCommand(args, folder.file(""), capture.file("run"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string expectedPath = dir + c.expected;
    // Set to any value, even 0, the variable makes the output replace the reference first, so the
    // comparison below sets the output against itself and proves nothing; read the rewritten files
    // before keeping them.
    if (std::getenv("KNOTWISP_UPDATE_REFERENCES")) writeFile(expectedPath, r.out);
    EXPECT_EQ(r.out, readFile(expectedPath)) << "expected " << expectedPath;
}

INSTANTIATE_TEST_SUITE_P(Scenes, PanelCommand,
                         ::testing::Values(PanelCase{"text_layer.json", "text_layer.txt", false},
                                           PanelCase{"shape_layer.json", "shape_layer.txt", false},
                                           PanelCase{"effects.json", "effects.txt", false},
                                           PanelCase{"", "fresh_all.txt", true}),
                         [](const auto& info) {
                             // Named after the expected file, text_layer.txt giving text_layer,
                             // because a scene may be empty. GoogleTest accepts only letters,
                             // digits and underscores here and refuses duplicates, so two cases
                             // can't share an expected name up to its first dot.
                             std::string n = info.param.expected;
                             return n.substr(0, n.find('.'));
                         });

TEST(PanelCommandErrors, ABadSceneIsBadInput) {
    TempFolder folder, capture;
    // The JSON is well formed, so the refusal has to come from what the scene asks for, not from
    // the parser.
    writeFile(folder.file("bad.json"), "{\"width\": 10, \"height\": 10, \"layer\": {\"type\": \"solid\"}, "
                                       "\"effect\": {\"Vertices > Colour\": \"#ffffff\"}}");
    const CommandResult r = runCommand({"panel", folder.file("bad.json")}, folder.file(""),
                                       capture.file("run"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Vertices > Colour"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace cli::testing
