// The worker mode reads its job and frame numbers as the command sends them:
// a scene line far longer than one read brings the whole scene, the settings
// follow it, and a last line without its newline still counts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/command_run.h"
#include "frames/render_job.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

// An open mask of `vertices` along a wave: some 60 bytes a vertex in the scene.
std::string longScene(int vertices) {
    std::string points;
    for (int i = 0; i < vertices; ++i) {
        const double x = 4 + 56.0 * i / vertices, y = 24 + 16 * std::sin(i * 0.37);
        points += (i ? ", [" : "[") + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(x - 0.01) +
                  ", " + std::to_string(y) + ", " + std::to_string(x + 0.01) + ", " + std::to_string(y) + "]";
    }
    return R"({"width": 64, "height": 48, "frames": [0, 2], "layer": {"type": "shape", "masks": [{"closed": false,
      "vertices": [)" + points + R"(]}]}, "effect": {"Mask": 1, "Handles > Enable": false}})";
}

TEST(WorkerInput, TakesALongJobLineAndALastFrameWithoutItsNewline) {
    TempFolder folder, capture;
    writeFile(folder.file("scene.json"), longScene(5000));
    frames::RenderJob job = frames::jobForScene(folder.file("scene.json"), 0, folder.file("out"), KNOTWISP_MODULE_PATH);
    job.iterationThreads = 1;
    const std::string sceneLine = job.sceneJson().dump();
    ASSERT_GT(sceneLine.size(), 200'000u);
    fs::create_directories(folder.file("out"));
    writeFile(capture.file("input"), sceneLine + "\n" + job.settingsJson().dump() + "\n0\n2");

    const std::string input = capture.file("input");
    const pid_t pid = startCommand({"render-worker"}, folder.file(""), capture.file("run"), [&input] {
        const int fd = ::open(input.c_str(), O_RDONLY);
        if (fd >= 0) ::dup2(fd, STDIN_FILENO);
    });
    const CommandResult r = finishCommand(pid, capture.file("run"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"ready\":true}\n{\"done\":0}\n{\"done\":2}\n");
    EXPECT_TRUE(fs::exists(folder.file("out/scene_0000.png")));
    EXPECT_TRUE(fs::exists(folder.file("out/scene_0002.png")));
    EXPECT_FALSE(fs::exists(folder.file("out/scene_0001.png")));
}

// The scene comes ahead of the settings: a worker whose command ends between
// the two goes quietly, and settings that are not settings are refused.
TEST(WorkerInput, TheSceneLineAloneRendersNothing) {
    struct Case {
        const char* after;  // what follows the scene line
        int status;
        const char* out;  // what its report starts with
    } cases[] = {
        {"", 0, ""},
        {"{\"outDir\": 3}\n0\n", 2, "{\"failed\":{\"status\":2,\"message\":\"not a render job's settings"},
    };
    for (const Case& c : cases) {
        TempFolder folder, capture;
        writeFile(folder.file("scene.json"), longScene(10));
        frames::RenderJob job = frames::jobForScene(folder.file("scene.json"), 0, folder.file("out"), KNOTWISP_MODULE_PATH);
        fs::create_directories(folder.file("out"));
        writeFile(capture.file("input"), job.sceneJson().dump() + "\n" + c.after);
        const std::string input = capture.file("input");
        const pid_t pid = startCommand({"render-worker"}, folder.file(""), capture.file("run"), [&input] {
            const int fd = ::open(input.c_str(), O_RDONLY);
            if (fd >= 0) ::dup2(fd, STDIN_FILENO);
        });
        const CommandResult r = finishCommand(pid, capture.file("run"));
        EXPECT_EQ(r.status, c.status) << c.after << r.err;
        EXPECT_EQ(r.out.substr(0, std::string(c.out).size()), c.out) << c.after;
        if (!*c.out) {
            EXPECT_EQ(r.out, "") << c.after;
        }
        EXPECT_TRUE(fs::is_empty(folder.file("out"))) << c.after;
    }
}

// A worker reads the scene again, and its own job lines: both are bounded as
// the command bounds the scene, and a refusal is reported, not a crash.
TEST(WorkerInput, NestingTooDeepIsReported) {
    const std::string deep(90000, '[');
    const std::string deepScene = R"({"width": 64, "height": 48, "layer": {"type": "shape"}, "effect": {"Mask": )" + deep +
                                  std::string(90000, ']') + "}}";
    struct Case {
        const char* name;
        std::string sceneText;  // empty: the job line itself is nested
        const char* message;
    } cases[] = {
        {"scene", deepScene, "scene.json:1:174: lists and objects nested more than 100 deep"},
        {"job line", "", "the render job:1:101: lists and objects nested more than 100 deep"},
    };
    for (const Case& c : cases) {
        TempFolder folder, capture;
        writeFile(folder.file("scene.json"), longScene(10));
        frames::RenderJob job = frames::jobForScene(folder.file("scene.json"), 0, folder.file("out"), KNOTWISP_MODULE_PATH);
        job.sceneLabel = "scene.json";
        if (!c.sceneText.empty()) job.sceneText = c.sceneText;
        const std::string first = c.sceneText.empty() ? deep + std::string(90000, ']') : job.sceneJson().dump();
        writeFile(capture.file("input"), first + "\n" + job.settingsJson().dump() + "\n0\n");
        const std::string input = capture.file("input");
        const pid_t pid = startCommand({"render-worker"}, folder.file(""), capture.file("run"), [&input] {
            const int fd = ::open(input.c_str(), O_RDONLY);
            if (fd >= 0) ::dup2(fd, STDIN_FILENO);
        });
        const CommandResult r = finishCommand(pid, capture.file("run"));
        EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
        EXPECT_EQ(r.out.rfind("{\"failed\":{\"status\":2,", 0), 0u) << c.name << ": " << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << ": " << r.out;
    }
}

}  // namespace
}  // namespace cli::testing
