// A farm renders its own copy of the scene: `farm slurm` copies the scene and
// every file it names into the farm's folder, keeping their layout, records
// their checksums, and a rerun renders that copy, refusing one that changed.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli/command_run.h"
#include "cli/expect_refused.h"
#include "cli/farm/file_checksum.h"
#include "cli/temp_folder.h"
#include "platform/input_error.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const std::string examples = std::string(KNOTWISP_SOURCE_DIR) + "/examples";
const std::string dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(FileChecksum, KnownDigests) {
    TempFolder folder;
    const struct {
        std::string text;
        std::string sha256;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Longer than one read of the file.
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        writeFile(folder.file("f"), c.text);
        EXPECT_EQ(sha256OfFile(folder.file("f")), c.sha256) << c.text.size() << " bytes";
        EXPECT_TRUE(isSha256(c.sha256));
    }
    EXPECT_FALSE(isSha256(std::string(64, 'A')));
    EXPECT_FALSE(isSha256(std::string(63, 'a')));
    EXPECT_THROW(sha256OfFile(folder.file("gone")), platform::InputError);
}

Json manifestOf(const TempFolder& folder, const std::string& dir) {
    return Json::parse(readFile(folder.file(dir + "/knotwisp-farm.json")));
}

// The frames of `scene` (frames 0-1), rendered into `dir`.
void renderTwo(const TempFolder& folder, const std::string& scene, const std::string& dir) {
    const CommandResult r = runCommand({"render", scene, "-o", dir, "--frames", "0-1", "--quiet"}, folder.file(""),
                                       folder.file(dir + "-run"));
    ASSERT_EQ(r.status, 0) << r.err;
}

void expectSameFrames(const TempFolder& folder, const std::string& a, const std::string& b, const std::string& name) {
    for (const char* frame : {"_0000.png", "_0001.png"}) {
        const std::string x = readFile(folder.file(a + "/" + name + frame)), y = readFile(folder.file(b + "/" + name + frame));
        EXPECT_FALSE(x.empty()) << a << "/" << name << frame;
        EXPECT_TRUE(x == y) << b << "/" << name << frame << " differs from " << a;
    }
}

TEST(SceneCopy, CopiesEveryFileTheSceneNamesKeepingItsLayout) {
    TempFolder folder;
    // Footage as a sequence outside the scene's folder, an SVG file beside it.
    fs::create_directories(folder.file("shots/svg"));
    fs::create_directories(folder.file("plates"));
    for (const char* n : {"plate_0001.png", "plate_0002.png", "plate_0003.png"})
        fs::copy_file(examples + "/images/dusk.png", folder.file(std::string("plates/") + n));
    fs::copy_file(examples + "/svg/knot-logo.svg", folder.file("shots/svg/logo.svg"));
    writeFile(folder.file("shots/shot.json"), R"({"width": 320, "height": 180, "frames": [0, 2],
      "layer": {"type": "image", "image": "../plates/plate_####.png", "svg": {"file": "svg/logo.svg"}},
      "effect": {"Mask": 1}})");
    // A text layer's font file named by an absolute path.
    fs::create_directories(folder.file("fonts"));
    fs::copy_file(dejaVu, folder.file("fonts/Body.ttf"));
    writeFile(folder.file("title.json"), R"({"width": 200, "height": 80, "frames": [0, 1], "layer": {"type": "text",
      "text": {"string": "Hi", "font": ")" + folder.file("fonts/Body.ttf") + R"("}}})");

    const struct {
        std::string scene, name;
        std::vector<std::string> copied;  // after knotwisp-farm-scene/, the scene first
    } cases[] = {
        {"shots/shot.json", "shot",
         {"shot.json", "svg/logo.svg", "outside" + folder.file("plates/plate_0001.png"),
          "outside" + folder.file("plates/plate_0002.png"), "outside" + folder.file("plates/plate_0003.png")}},
        {"title.json", "title", {"title.json", "outside" + folder.file("fonts/Body.ttf")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        const std::string out = c.name + "-farm";
        const CommandResult r = runCommand({"farm", "slurm", c.scene, "-o", out, "--dry-run"}, folder.file(""),
                                           folder.file(c.name + "-run"));
        ASSERT_EQ(r.status, 0) << r.err;
        const Json manifest = manifestOf(folder, out);
        EXPECT_EQ(manifest["sceneCopy"], "knotwisp-farm-scene/" + c.name + ".json");
        std::vector<std::string> listed;
        for (const Json& file : manifest["copiedFiles"]) {
            const std::string path = file["path"];
            listed.push_back(path.substr(std::string("knotwisp-farm-scene/").size()));
            EXPECT_EQ(file["sha256"], sha256OfFile(folder.file(out + "/" + path))) << path;
        }
        EXPECT_EQ(listed, c.copied);
        for (std::size_t i = 1; i < c.copied.size(); ++i) {
            const std::string original = c.copied[i].rfind("outside", 0) == 0 ? c.copied[i].substr(7)
                                                                              : folder.file("shots/" + c.copied[i]);
            EXPECT_TRUE(readFile(original) == readFile(folder.file(out + "/knotwisp-farm-scene/" + c.copied[i])))
                << c.copied[i];
        }
        // The copy renders what the scene renders.
        renderTwo(folder, c.scene, c.name + "-here");
        renderTwo(folder, out + "/knotwisp-farm-scene/" + c.name + ".json", c.name + "-copy");
        expectSameFrames(folder, c.name + "-here", c.name + "-copy", c.name);
    }
    // Only names outside the scene's folder are rewritten in the copy.
    const Json copied = Json::parse(readFile(folder.file("shot-farm/knotwisp-farm-scene/shot.json")));
    EXPECT_EQ(copied["layer"]["image"], "outside" + folder.file("plates/plate_####.png"));
    EXPECT_EQ(copied["layer"]["svg"]["file"], "svg/logo.svg");
}

TEST(SceneCopy, FontFamiliesAreNamedNotCopied) {
    TempFolder folder;
    writeFile(folder.file("title.json"), R"({"width": 200, "height": 80, "frames": [0, 1],
      "layer": {"type": "text", "text": {"string": "Hi", "font": "DejaVu Sans"}}})");
    const CommandResult r =
        runCommand({"farm", "slurm", "title.json", "-o", "out", "--dry-run"}, folder.file(""), folder.file("run"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("note: the font family \"DejaVu Sans\" is not copied; every node needs it installed"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(manifestOf(folder, "out")["copiedFiles"].size(), 1u);
}

TEST(SceneCopy, AFileTheSceneNamesThatIsMissingIsNamed) {
    TempFolder folder;
    writeFile(folder.file("shot.json"), R"({"width": 64, "height": 48, "frames": [0, 1],
      "layer": {"type": "shape", "svg": "art/logo.svg"}})");
    expectRefused(runCommand({"farm", "slurm", "shot.json", "-o", "out", "--dry-run"}, folder.file(""),
                             folder.file("run")),
                  "layer.svg: SVG file " + folder.file("art/logo.svg") + " is not there");
    EXPECT_FALSE(fs::exists(folder.file("out")));
}

// Runs task `task` of the farm in `dir` as Slurm would.
int runTask(const TempFolder& folder, const std::string& dir, int task) {
    const std::string command = "cd " + folder.file("") + " && SLURM_ARRAY_TASK_ID=" + std::to_string(task) +
                                " SLURM_CPUS_PER_TASK=1 bash " + dir + "/knotwisp-farm.sh >" + dir +
                                "-task.log 2>&1";
    return WEXITSTATUS(std::system(command.c_str()));
}

TEST(SceneCopy, EditingTheSceneAfterSubmissionChangesNoFrame) {
    TempFolder folder;
    fs::create_directories(folder.file("svg"));
    fs::copy_file(examples + "/svg/knot-logo.svg", folder.file("svg/logo.svg"));
    const std::string scene = R"({"name": "shot", "width": 96, "height": 64, "frames": [0, 1],
      "layer": {"type": "shape", "svg": {"file": "svg/logo.svg", "fit": "contain"}},
      "effect": {"Original Path > Enable": true}})";
    writeFile(folder.file("shot.json"), scene);
    renderTwo(folder, "shot.json", "before");
    ASSERT_EQ(runCommand({"farm", "slurm", "shot.json", "-o", "out", "--shards", "2", "--dry-run"}, folder.file(""),
                         folder.file("run"))
                  .status,
              0);
    // Another SVG under the same name, and other settings.
    writeFile(folder.file("svg/logo.svg"),
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><path d="M 1 1 L 9 9"/></svg>)");
    std::string edited = scene;
    edited.replace(edited.find("true"), 4, "false");
    writeFile(folder.file("shot.json"), edited);

    ASSERT_EQ(runTask(folder, "out", 0), 0) << readFile(folder.file("out-task.log"));
    // The rerun renders the copy too, not the edited scene.
    const CommandResult rerun = runCommand({"farm", "slurm", "shot.json", "-o", "out", "--missing", "--dry-run"},
                                           folder.file(""), folder.file("run"));
    ASSERT_EQ(rerun.status, 0) << rerun.err;
    ASSERT_EQ(runTask(folder, "out", 1), 0) << readFile(folder.file("out-task.log"));
    expectSameFrames(folder, "before", "out", "shot");
}

TEST(SceneCopy, ARerunRefusesACopyThatChanged) {
    const struct {
        const char* name;
        std::function<void(const std::string& copy)> edit;
        std::string message;
    } cases[] = {
        {"SceneEdited", [](const std::string& copy) { writeFile(copy + "/shot.json", "{}"); },
         "out/knotwisp-farm-scene/shot.json: changed since the farm was submitted"},
        {"SvgEdited", [](const std::string& copy) { writeFile(copy + "/svg/logo.svg", "<svg/>"); },
         "out/knotwisp-farm-scene/svg/logo.svg: changed since the farm was submitted"},
        {"SvgGone", [](const std::string& copy) { fs::remove(copy + "/svg/logo.svg"); },
         "out/knotwisp-farm-scene/svg/logo.svg: the farm's copy of this file is gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::create_directories(folder.file("svg"));
        fs::copy_file(examples + "/svg/knot-logo.svg", folder.file("svg/logo.svg"));
        writeFile(folder.file("shot.json"), R"({"width": 96, "height": 64, "frames": [0, 1],
          "layer": {"type": "shape", "svg": "svg/logo.svg"}})");
        ASSERT_EQ(runCommand({"farm", "slurm", "shot.json", "-o", "out", "--dry-run"}, folder.file(""),
                             folder.file("run"))
                      .status,
                  0);
        const std::string script = readFile(folder.file("out/knotwisp-farm.sh"));
        c.edit(folder.file("out/knotwisp-farm-scene"));
        expectRefused(runCommand({"farm", "slurm", "shot.json", "-o", "out", "--missing", "--dry-run"},
                                 folder.file(""), folder.file("run")),
                      c.message);
        EXPECT_EQ(readFile(folder.file("out/knotwisp-farm.sh")), script);
    }
}

TEST(SceneCopy, ARerunKeepsTheModuleTheFarmWasSubmittedWith) {
    TempFolder folder;
    fs::create_symlink(KNOTWISP_MODULE_PATH, folder.file("effect.so"));
    writeFile(folder.file("seq.json"), R"({"width": 32, "height": 24, "frames": [0, 3], "layer": {"type": "solid"}})");
    ASSERT_EQ(runCommand({"farm", "slurm", "seq.json", "-o", "out", "--plugin", "./effect.so", "--dry-run"},
                         folder.file(""), folder.file("run"))
                  .status,
              0);
    EXPECT_EQ(manifestOf(folder, "out")["plugin"], folder.file("effect.so"));
    fs::remove(folder.file("out/knotwisp-farm.sh"));
    const CommandResult rerun = runCommand({"farm", "slurm", "seq.json", "-o", "out", "--missing", "--dry-run"},
                                           folder.file(""), folder.file("run"));
    ASSERT_EQ(rerun.status, 0) << rerun.err;
    EXPECT_NE(readFile(folder.file("out/knotwisp-farm.sh")).find(" --plugin " + folder.file("effect.so") + " "),
              std::string::npos);
}

}  // namespace
}  // namespace cli::testing
