// A clip's feeders, the encoders' count of frames taken and the wait for them
// run on threads of their own beside the workers' loop: a clip rendered to
// its end, and one stopped while ffmpeg takes its frames, under the thread
// sanitizer when it is built with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli/command_run.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

const char* const sceneText = R"({"name": "feed", "width": 320, "height": 240, "frames": [0, 199],
  "layer": {"type": "text", "text": {"string": "Feed", "size": 80, "position": [20, 150]}},
  "effect": {"Original Path > Enable": true}})";

TEST(ClipFeed, FinishedOrStoppedTheThreadsAgree) {
    const struct {
        const char* name;
        bool stop;
        int status;
    } cases[] = {{"to its end", false, 0}, {"stopped", true, 128 + SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder, capture;
        writeFile(folder.file("feed.json"), sceneText);
        const pid_t pid = startCommand({"render", "feed.json", "-o", "out", "--format", "gif", "--jobs", "3"},
                                       folder.file(""), capture.file("f"));
        if (c.stop) {
            // Once ffmpeg writes its clip, its first frames are in and the
            // rest, most of the render, are on their way.
            for (int i = 0; i < 400; ++i) {
                bool writing = false;
                std::error_code ec;
                for (const auto& e : std::filesystem::directory_iterator(folder.file("out"), ec))
                    writing = writing || e.path().filename().string().rfind(".feed.gif.tmp-", 0) == 0;
                if (writing) break;
                usleep(5000);
            }
            ::kill(pid, SIGTERM);
        }
        const CommandResult r = finishCommand(pid, capture.file("f"));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(std::filesystem::exists(folder.file("out/feed.gif")), !c.stop);
    }
}

}  // namespace
}  // namespace cli::testing
