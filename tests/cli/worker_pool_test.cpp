// A pool of workers sized after it started: its first worker starts before the
// scene says how many the render needs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_run.h"
#include "frames/worker_pool.h"

extern char** environ;

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

const std::string workerPath = (fs::path(KNOTWISP_COMMAND_PATH).parent_path() / "knotwisp-worker").string();

// The environment a worker runs with, once it runs the worker executable
// (before that, /proc shows the command's own, copied by fork; and for a
// moment within exec the new executable with no environment yet). A loaded
// machine, a sanitizer build above all, may take seconds to get there: the
// wait ends when the worker does, or after a minute.
std::string environmentOf(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        if (fs::read_symlink(proc + "/exe", error) == fs::path(workerPath))
            if (const std::string environment = readFile(proc + "/environ"); !environment.empty()) return environment;
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid) {
            ADD_FAILURE() << "worker " << pid << " ended (" << (ended.si_code == CLD_EXITED ? "exit status " : "signal ")
                          << ended.si_status << ") before it ran " << workerPath;
            return "";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "worker " << pid << " did not start " << workerPath << " within a minute";
    return "";
}

bool asksForHugePages(pid_t pid) { return environmentOf(pid).find("glibc.malloc.hugetlb=1") != std::string::npos; }

bool running(pid_t pid) { return ::kill(pid, 0) == 0; }

class WorkerPoolResize : public ::testing::Test {
protected:
    void SetUp() override {
        for (char** e = environ; *e; ++e)
            if (std::strstr(*e, "GLIBC_TUNABLES=") == *e && std::strstr(*e, "glibc.malloc.hugetlb="))
                GTEST_SKIP() << "huge pages are chosen in this environment already";
    }
};

TEST_F(WorkerPoolResize, AWorkerAloneIsKeptAndAsksForHugePages) {
    frames::WorkerPool pool(1, workerPath);
    const std::vector<pid_t> first = pool.pids();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(asksForHugePages(first[0]));
    pool.resize(1);
    EXPECT_EQ(pool.pids(), first);
}

TEST_F(WorkerPoolResize, GrowingPastOneReplacesTheWorkerStartedAlone) {
    frames::WorkerPool pool(1, workerPath);
    const pid_t alone = pool.pids().at(0);
    pool.resize(3);
    const std::vector<pid_t> now = pool.pids();
    ASSERT_EQ(now.size(), 3u);
    EXPECT_FALSE(running(alone)) << "the worker started alone was not ended";
    for (pid_t pid : now) {
        EXPECT_NE(pid, alone);
        EXPECT_FALSE(asksForHugePages(pid)) << pid;
    }
}

TEST_F(WorkerPoolResize, ShrinkingKeepsTheFirstAndEndsTheRest) {
    frames::WorkerPool pool(3, workerPath);
    const std::vector<pid_t> three = pool.pids();
    pool.resize(2);
    EXPECT_EQ(pool.pids(), (std::vector<pid_t>{three[0], three[1]}));
    EXPECT_FALSE(running(three[2]));
    pool.resize(1);  // alone now: restarted with huge pages
    ASSERT_EQ(pool.pids().size(), 1u);
    EXPECT_TRUE(asksForHugePages(pool.pids()[0]));
}

}  // namespace
}  // namespace cli::testing
