// A clip's encoder and the command's signals: SIGINT or SIGTERM while ffmpeg
// finishes the clip ends it and leaves no clip; a command killed outright
// takes its ffmpeg with it, and the next render into the folder sweeps what
// it left. The workers keep only a few frames ahead of a slow encoder.
// ffmpeg is a stand-in script here, slow in the one place each case needs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "cli/temp_folder.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

// Forty frames of 640 x 480: each more than a pipe holds.
const char* const sceneText = R"({"name": "long", "width": 640, "height": 480, "frames": [0, 39],
  "layer": {"type": "text", "text": {"string": "Encode", "size": 120, "position": [20, 300]}},
  "effect": {"Original Path > Enable": true}})";
constexpr long frameBytes = 640L * 480 * 4;

bool running(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

// Waits up to ten seconds for `done`.
template <typename Done>
bool waitFor(Done done) {
    for (int i = 0; i < 400; ++i) {
        if (done()) return true;
        usleep(25000);
    }
    return done();
}

class ClipSignals : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(folder.file("long.json"), sceneText);
        savedPath = std::getenv("PATH");
        setenv("PATH", (tools.file("") + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }
    // An ffmpeg that notes its pid, runs `body` on its input, makes its
    // output file (as ffmpeg, only once frames have come) and notes that it
    // is done with its input; then it takes its time over the clip. A clip in
    // parts starts one for each part, and one to join them.
    void standInFfmpeg(const std::string& body) {
        writeFile(tools.file("ffmpeg"), "#!/bin/sh\nfor last; do :; done\necho $$ >> '" + tools.file("pid") + "'\n" +
                                            body + "\n: > \"$last\"\necho $$ >> '" + tools.file("fed") +
                                            "'\nexec sleep 20\n");
        ASSERT_EQ(::chmod(tools.file("ffmpeg").c_str(), 0755), 0);
    }
    std::vector<pid_t> ffmpegPids() {
        std::vector<pid_t> pids;
        std::istringstream lines(readFile(tools.file("pid")));
        for (long pid; lines >> pid;) pids.push_back(static_cast<pid_t>(pid));
        return pids;
    }
    pid_t ffmpegPid() { return ffmpegPids().empty() ? 0 : ffmpegPids().front(); }
    // How many stand-ins have taken all of their input.
    std::size_t fed() {
        std::istringstream lines(readFile(tools.file("fed")));
        std::size_t count = 0;
        for (long pid; lines >> pid;) ++count;
        return count;
    }
    pid_t start(const std::string& format, int jobs = 2) {
        return startCommand({"render", "long.json", "-o", "out", "--format", format, "--jobs", std::to_string(jobs),
                             "--progress"},
                            folder.file(""), capture.file("r"));
    }
    std::vector<std::string> leftovers() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.file("out"))) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    TempFolder folder, capture, tools;
    std::string savedPath;
};

TEST_F(ClipSignals, AStopDuringTheEncodeEndsFfmpegAndLeavesNoClip) {
    standInFfmpeg("cat > /dev/null");
    const struct {
        const char* format;
        int signal;
        int jobs;
        std::size_t parts;  // that many workers' encoders
    } cases[] = {{"gif", SIGTERM, 2, 1}, {"gif", SIGINT, 2, 1}, {"webm", SIGTERM, 2, 1}, {"mp4", SIGINT, 2, 1},
                 {"gif", SIGTERM, 4, 2}, {"webm", SIGINT, 6, 3}, {"mov", SIGTERM, 8, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + strsignal(c.signal) + " in " + std::to_string(c.parts) + " parts");
        std::remove(tools.file("fed").c_str());
        std::remove(tools.file("pid").c_str());
        const pid_t pid = start(c.format, c.jobs);
        // Every frame is in: the parts' encoders have only their clips to
        // finish, and the joiner waits for them.
        ASSERT_TRUE(waitFor([&] { return fed() == c.parts; }));
        ::kill(pid, c.signal);
        const CommandResult r = finishCommand(pid, capture.file("r"));
        EXPECT_EQ(r.status, 128 + c.signal) << r.err;
        EXPECT_NE(r.err.find("interrupted: out/long." + std::string(c.format) + " is not written"), std::string::npos)
            << r.err;
        EXPECT_EQ(leftovers(), std::vector<std::string>{}) << "the clip or its frames were left";
        const std::vector<pid_t> pids = ffmpegPids();
        EXPECT_EQ(pids.size(), c.parts == 1 ? 1 : c.parts + 1) << "the encoders and the joiner";
        for (pid_t ffmpeg : pids) EXPECT_FALSE(running(ffmpeg)) << "ffmpeg " << ffmpeg << " outlived the command";
    }
}

// encode makes its clip through the same encoder, and stops the same way.
TEST_F(ClipSignals, AStopDuringEncodeEndsFfmpegAndLeavesNoClip) {
    const CommandResult frames = runCommand({"render", "long.json", "-o", "frames", "-q"}, folder.file(""),
                                            capture.file("frames"));
    ASSERT_EQ(frames.status, 0) << frames.err;
    standInFfmpeg("cat > /dev/null");
    const pid_t pid = startCommand({"encode", "frames", "--format", "gif", "--fps", "10", "-o", "out"},
                                   folder.file(""), capture.file("r"));
    ASSERT_TRUE(waitFor([&] { return fs::exists(tools.file("fed")); }));
    ::kill(pid, SIGTERM);
    const CommandResult r = finishCommand(pid, capture.file("r"));
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_NE(r.err.find("interrupted: out/long.gif is not written"), std::string::npos) << r.err;
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << "the clip or its frames were left";
    for (pid_t ffmpeg : ffmpegPids()) EXPECT_FALSE(running(ffmpeg)) << "ffmpeg " << ffmpeg << " outlived the command";
}

TEST_F(ClipSignals, AKilledRenderTakesFfmpegAlongAndIsSweptLater) {
    standInFfmpeg("cat > /dev/null");
    const pid_t pid = start("gif");
    ASSERT_TRUE(waitFor([&] { return fs::exists(tools.file("fed")); }));
    const pid_t ffmpeg = ffmpegPid();
    ::kill(pid, SIGKILL);
    finishCommand(pid, capture.file("r"));
    EXPECT_TRUE(waitFor([&] { return !running(ffmpeg); })) << "ffmpeg outlived the killed command";
    const std::vector<std::string> left = leftovers();
    ASSERT_EQ(left.size(), 2u) << "the temporary clip and frames folder a SIGKILL leaves";

    // A later render into the folder, of frames this time, sweeps them.
    writeFile(folder.file("short.json"), R"({"name": "short", "width": 32, "height": 32, "frames": [0, 0],
      "layer": {"type": "text", "text": {"string": "S", "size": 20, "position": [4, 24]}}})");
    const CommandResult r = runCommand({"render", "short.json", "-o", "out"}, folder.file(""), capture.file("s"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(leftovers(), std::vector<std::string>{"short_0000.png"});
}

// "12/40 frames  1.0 s so far ...": the frames and the seconds of each progress line.
std::vector<std::pair<long, double>> progressLines(const std::string& err) {
    std::vector<std::pair<long, double>> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        long done = 0, total = 0;
        double seconds = 0;
        if (std::sscanf(line.c_str(), "%ld/%ld frames %lf s so far", &done, &total, &seconds) == 3)
            lines.emplace_back(done, seconds);
    }
    return lines;
}

TEST_F(ClipSignals, WorkersStayAFewFramesAheadOfASlowEncoder) {
    // One frame every 50 ms, noting how many frames wait in the frames folder.
    const std::string bytes = std::to_string(frameBytes);
    standInFfmpeg("while [ \"$(head -c " + bytes + " | wc -c)\" -eq " + bytes + " ]; do\n  ls -A \"$(dirname \"$last\")\"/.long.frames.tmp-*/ | wc -l >> '" +
                  tools.file("waiting") + "'\n  sleep 0.05\ndone");
    const pid_t pid = start("mov");
    ASSERT_TRUE(waitFor([&] { return fs::exists(tools.file("fed")); }));
    ::kill(pid, SIGTERM);
    const CommandResult r = finishCommand(pid, capture.file("r"));
    std::vector<long> waiting;
    std::istringstream lines(readFile(tools.file("waiting")));
    for (long n; lines >> n;) waiting.push_back(n);
    ASSERT_EQ(waiting.size(), 40u);
    // Twice the two workers, and the frame being handed over.
    EXPECT_LE(*std::max_element(waiting.begin(), waiting.end()), 5) << "frames piled up for the encoder";

    // The progress is the encoder's: two seconds in, it has not taken them all
    // yet, and the last frame is told once.
    const auto shown = progressLines(r.err);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& l) { return l.first < 40 && l.second >= 1.0; }))
        << r.err;
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const auto& l) { return l.first == 40; }), 1) << r.err;
}

}  // namespace
}  // namespace cli::testing
