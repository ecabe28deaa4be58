// The host's generic iteration: callbacks for iterations 0..n-1 spread over a
// fixed set of worker threads, in no fixed order, the caller waiting for all.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "hostapi/suites.h"

namespace emulator {

class HostServices;

class IterationPool {
public:
    // Starts `threads` workers, or as many as the machine can start (at least
    // one, else it throws std::system_error).
    explicit IterationPool(int threads);
    ~IterationPool();
    IterationPool(const IterationPool&) = delete;
    IterationPool& operator=(const IterationPool&) = delete;

    int threadCount() const { return static_cast<int>(workers_.size()); }

    // Runs every iteration; returns the first non-zero callback result. The workers
    // run with `host` as their host, which records a callback that throws.
    A_Err run(A_long iterations, void* refcon, AEGP_IterateGenericCallback callback, HostServices* host = nullptr);
    // Whether the calling thread is one of a pool's workers, inside a callback.
    static bool onWorkerThread();
    // How many distinct workers ran at least one iteration of the last run.
    int threadsUsedLastRun() const { return threadsUsed_; }

private:
    void workerLoop(int index);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    bool stopping_ = false;
    unsigned generation_ = 0;

    // The job of the current run.
    A_long iterations_ = 0;
    void* refcon_ = nullptr;
    AEGP_IterateGenericCallback callback_ = nullptr;
    HostServices* host_ = nullptr;
    std::atomic<A_long> next_{0};
    // Whether the run still takes workers, and how many are in it; a worker
    // that wakes after the others have taken every iteration stays out.
    bool open_ = false;
    int activeWorkers_ = 0;
    A_Err firstError_ = 0;
    int threadsUsed_ = 0;
};

}  // namespace emulator
