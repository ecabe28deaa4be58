// The iteration pool when the machine cannot start every thread it asks for
// (short of memory): it iterates on those that started, instead of hanging.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "emulator/iteration_pool.h"

namespace {

long virtualKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    return 0;
}

TEST(IterationPoolLimits, StartsTheThreadsItCanAndRunsEveryIteration) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer needs more address space than any limit";
#endif
    const pid_t child = fork();
    if (child == 0) {
        // Room for a few thread stacks of 8 MB, not for 256 of them.
        const rlim_t limit = static_cast<rlim_t>(virtualKilobytes() + 64 * 1024) * 1024;
        const struct rlimit l {limit, limit};
        setrlimit(RLIMIT_AS, &l);
        static std::atomic<int> calls{0};
        emulator::IterationPool pool(256);
        const A_Err err = pool.run(1000, nullptr, [](void*, A_long, A_long, A_long) -> A_Err {
            ++calls;
            return 0;
        });
        _exit(err == 0 && calls == 1000 && pool.threadCount() >= 1 && pool.threadCount() < 256 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the pool hung when a thread could not start";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
