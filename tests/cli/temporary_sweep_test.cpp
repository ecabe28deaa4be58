// Temporary names as the sweeps read them: a name of any length the file
// system takes has a temporary name it takes too, still told apart from its
// neighbours; and what a writer that has ended left on this host is swept,
// while the temporaries of a live writer, of another host or of no known
// host stay.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "cli/temp_folder.h"
#include "frames/render_output.h"
#include "platform/temporary_name.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

std::string hostPart() {
    char host[256] = "";
    EXPECT_EQ(0, ::gethostname(host, sizeof host - 1));
    std::string part(host);
    std::replace(part.begin(), part.end(), '.', '_');
    return part;
}

// The id of a process that has come and gone.
pid_t endedPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(TemporaryNames, FitTheFileSystemAndStayApart) {
    TempFolder folder;
    for (std::size_t length : {1ul, 100ul, 200ul, 240ul, 250ul, 255ul}) {
        SCOPED_TRACE(length);
        const std::string name(length - 1, 'x'), a = name + "a", b = name + "b";
        const std::string tempA = fs::path(platform::temporaryPath(folder.file(a))).filename().string();
        const std::string tempB = fs::path(platform::temporaryPath(folder.file(b))).filename().string();
        EXPECT_LE(tempA.size(), static_cast<std::size_t>(NAME_MAX));
        EXPECT_NE(tempA, tempB);
        writeFile(folder.file(tempA), "x");
        ASSERT_TRUE(fs::exists(folder.file(tempA))) << "the file system refused " << tempA;
        // The sweep of an interrupted render finds it by the name it stands for.
        frames::removeTemporaryFrames(folder.file(""), {a});
        EXPECT_FALSE(fs::exists(folder.file(tempA)));
    }
}

TEST(TemporarySweep, TakesWhatEndedWritersOfThisHostLeft) {
    const std::string host = hostPart(), ended = std::to_string(endedPid()), own = std::to_string(::getpid());
    const struct {
        std::string name;
        bool folder;
        bool yesterday;  // last written a day ago
        bool swept;
    } cases[] = {
        {".a_0001.png.tmp-" + host + "-" + ended, false, false, true},
        {".clip.frames.tmp-" + host + "-" + ended, true, false, true},
        {".clip.mov.part0.tmp-" + host + "-" + ended, false, false, true},
        {".b_0001.png.tmp-" + host + "-" + own, false, false, false},  // its writer still runs
        {".f_0001.png.tmp-" + host + "-" + own, false, true, true},    // its id has gone to a later process
        {".c_0001.png.tmp-elsewhere-" + ended, false, false, false},   // another node of a farm
        {".d_0001.png.tmp-" + ended, false, false, false},             // no host to tell by
        {"e_" + ended + ".png", false, false, false},                  // a file of the user's
    };
    TempFolder folder;
    for (const auto& c : cases) {
        if (c.folder) {
            fs::create_directory(folder.file(c.name));
            writeFile(folder.file(c.name + "/frame.raw"), "x");
        } else {
            writeFile(folder.file(c.name), "x");
        }
        if (c.yesterday)
            fs::last_write_time(folder.file(c.name), fs::file_time_type::clock::now() - std::chrono::hours(24));
    }
    EXPECT_EQ(frames::sweepAbandonedTemporaries(folder.file("")), 4u);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(folder.file(c.name)), !c.swept) << c.name;
}

}  // namespace
}  // namespace cli::testing
