// The iteration pool: its callbacks run at once on several threads, each
// iteration once; and when the machine cannot start every thread it asks for
// (short of memory), it iterates on those that started instead of hanging.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emulator/iteration_pool.h"

namespace emulator::testing {
namespace {

TEST(IterationPoolThreads, CallbacksRunConcurrentlyOnSeveralThreads) {
    IterationPool pool(4);
    struct Shared {
        std::atomic<int> inside{0};
        std::atomic<int> mostAtOnce{0};
        std::atomic<int> calls{0};
    } shared;
    // Each call waits (bounded) for a second one to arrive, which only happens if they overlap.
    const A_Err err = pool.run(64, &shared, [](void* refcon, A_long, A_long, A_long) -> A_Err {
        auto* s = static_cast<Shared*>(refcon);
        const int now = ++s->inside;
        int seen = s->mostAtOnce.load();
        while (now > seen && !s->mostAtOnce.compare_exchange_weak(seen, now)) {
        }
        for (int spin = 0; spin < 2000 && s->mostAtOnce.load() < 2; ++spin) std::this_thread::yield();
        ++s->calls;
        --s->inside;
        return 0;
    });
    EXPECT_EQ(err, 0);
    EXPECT_EQ(shared.calls.load(), 64);
    EXPECT_GE(shared.mostAtOnce.load(), 2);
    EXPECT_GE(pool.threadsUsedLastRun(), 2);
}

TEST(IterationPoolThreads, EveryIterationRunsOnceAndTheFirstErrorIsReturned) {
    for (int threads : {1, 3, 16}) {
        IterationPool pool(threads);
        std::vector<std::atomic<int>> hits(1000);
        const A_Err err = pool.run(1000, &hits, [](void* refcon, A_long, A_long i, A_long) -> A_Err {
            (*static_cast<std::vector<std::atomic<int>>*>(refcon))[i]++;
            return i == 500 ? 7 : 0;
        });
        EXPECT_EQ(err, 7);
        for (auto& h : hits) EXPECT_EQ(h.load(), 1);
    }
}

// Runs of a few iterations back to back, each with a job of its own that ends
// with the run: a worker that wakes after its run is done must neither run
// the next job's iterations with the old job nor touch the old one.
TEST(IterationPoolThreads, ShortRunsBackToBackEachRunTheirOwnIterationsOnce) {
    IterationPool pool(8);
    struct Job {
        int iterations;
        std::atomic<int> hits[4];
        std::atomic<int> strangers{0};
    };
    for (int run = 0; run < 2000; ++run) {
        auto job = std::make_unique<Job>();
        job->iterations = 1 + run % 4;
        for (auto& h : job->hits) h = 0;
        const A_Err err = pool.run(job->iterations, job.get(), [](void* refcon, A_long, A_long i, A_long iterations) -> A_Err {
            auto* j = static_cast<Job*>(refcon);
            if (iterations != j->iterations || i >= j->iterations) ++j->strangers;
            else ++j->hits[i];
            return 0;
        });
        ASSERT_EQ(err, 0);
        for (int i = 0; i < 4; ++i) ASSERT_EQ(job->hits[i].load(), i < job->iterations ? 1 : 0) << "run " << run;
        ASSERT_EQ(job->strangers.load(), 0) << "run " << run;
        ASSERT_GE(pool.threadsUsedLastRun(), 1);
    }
}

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
        IterationPool pool(256);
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
}  // namespace emulator::testing
