// Save and Save As write whole files: through a scene file that is a link the
// file it leads to is saved and the link stays; a Save As name as long as the
// file system takes is saved under that name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/temp_folder.h"
#include "studio/scene_saver.h"

namespace studio::testing {
namespace {

namespace fs = std::filesystem;
using cli::testing::TempFolder;

std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SceneSaver, SavesThroughALinkAndUnderLongNames) {
    const struct {
        const char* name;
        bool saveAs;
        std::string asName;  // Save As: the name given
        std::string real;    // the file that must hold the scene
    } cases[] = {
        {"Save through a link", false, "", "real/scene.json"},
        {"Save As 240 characters", true, std::string(235, 'a'), std::string(235, 'a') + ".json"},
        {"Save As 250 characters", true, std::string(245, 'b'), std::string(245, 'b') + ".json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::create_directories(folder.file("real"));
        std::ofstream(folder.file("real/scene.json")) << "{}\n";
        fs::create_symlink("real/scene.json", folder.file("scene.json"));
        SceneSaver saver(folder.file("scene.json"));
        SaveRequest request;
        request.sessionFile = folder.file("scene.json");
        request.loadedText = "{}\n";
        request.text = "{\"name\": \"saved\"}\n";
        request.saveAs = c.saveAs;
        request.name = c.asName;
        request.folder = folder.file("");
        saver.save(request);
        EXPECT_EQ(contents(folder.file(c.real)), request.text);
        EXPECT_TRUE(fs::is_symlink(folder.file("scene.json"))) << "the link was replaced by a file";
        for (const auto& e : fs::recursive_directory_iterator(folder.file("")))
            EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
}

}  // namespace
}  // namespace studio::testing
