// Files replaced whole: through a symbolic link the file it leads to is
// replaced and the link stays, the replaced file keeps its permissions, and
// every name the file system takes can be replaced, however long. Through the
// one replace and through `knotwisp new --force`, which writes with it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli/command_run.h"
#include "cli/temp_folder.h"
#include "platform/input_error.h"
#include "platform/whole_file.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// One layout of the folder before the replace: `written` is the name given,
// `real` the file that must end up holding the text.
struct ReplaceCase {
    const char* name;
    std::string written;
    std::string real;
    const char* linkTo;  // the link `written` is, or nullptr
};

const ReplaceCase replaceCases[] = {
    {"a plain file", "scene.json", "scene.json", nullptr},
    {"a link beside its file", "link.json", "scene.json", "scene.json"},
    {"a link into another folder", "link.json", "real/scene.json", "real/scene.json"},
    {"a link to a file still to be made", "link.json", "real/new.json", "real/new.json"},
    {"a name of 240 characters", std::string(235, 'n') + ".json", std::string(235, 'n') + ".json", nullptr},
    {"a name of 250 characters", std::string(245, 'n') + ".json", std::string(245, 'n') + ".json", nullptr},
    {"the longest name", std::string(250, 'n') + ".json", std::string(250, 'n') + ".json", nullptr},
};

class FileReplace : public ::testing::TestWithParam<ReplaceCase> {
protected:
    void SetUp() override {
        const ReplaceCase& c = GetParam();
        fs::create_directories(folder.file("real"));
        if (c.real.find("new") == std::string::npos) {
            writeFile(folder.file(c.real), "old");
            ASSERT_EQ(::chmod(folder.file(c.real).c_str(), 0640), 0);
        }
        if (c.linkTo) fs::create_symlink(c.linkTo, folder.file(c.written));
    }
    // The folder as the replace must leave it: the text in the real file, the
    // link still a link to it, its mode kept, and no temporary file anywhere.
    void expectReplaced(const std::string& text) {
        const ReplaceCase& c = GetParam();
        EXPECT_EQ(readFile(folder.file(c.real)), text);
        if (c.linkTo) {
            ASSERT_TRUE(fs::is_symlink(folder.file(c.written))) << "the link was replaced by a file";
            EXPECT_EQ(fs::read_symlink(folder.file(c.written)).string(), c.linkTo);
        }
        if (c.real.find("new") == std::string::npos) {
            EXPECT_EQ(modeOf(folder.file(c.real)), 0640u);
        }
        for (const auto& e : fs::recursive_directory_iterator(folder.file("")))
            EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
    TempFolder folder, capture;
};

TEST_P(FileReplace, ReplacesTheRealFileAndKeepsTheLink) {
    platform::replaceFile(folder.file(GetParam().written), "new text\n");
    expectReplaced("new text\n");
}

TEST_P(FileReplace, NewForceWritesThroughIt) {
    const std::string written = GetParam().written;
    const CommandResult r = runCommand({"new", "--text", "Hi", "--force", "-o", written}, folder.file(""), capture.file("n"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = readFile(folder.file(GetParam().real));
    EXPECT_NE(text.find("\"Hi\""), std::string::npos) << text;
    expectReplaced(text);
}

INSTANTIATE_TEST_SUITE_P(Names, FileReplace, ::testing::ValuesIn(replaceCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(FileReplaceErrors, NameTheFileAndTheReason) {
    TempFolder folder;
    fs::create_directories(folder.file("folder.json"));
    fs::create_symlink("loop.json", folder.file("loop.json"));
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder.file("missing/scene.json"), "No such file or directory"},
        {folder.file("folder.json"), "Is a directory"},
        {folder.file("loop.json"), "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        try {
            platform::replaceFile(c.path, "x");
            ADD_FAILURE() << c.path << " was written";
        } catch (const platform::InputError& e) {
            EXPECT_EQ(std::string(e.what()), c.path + ": cannot write it: " + c.reason);
        }
    }
}

}  // namespace
}  // namespace cli::testing
