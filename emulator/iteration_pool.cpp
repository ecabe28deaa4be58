#include "emulator/iteration_pool.h"

#include <exception>
#include <string>
#include <system_error>

#include "emulator/host_services.h"

namespace emulator {

namespace {
thread_local bool insideWorker = false;
}  // namespace

bool IterationPool::onWorkerThread() { return insideWorker; }

IterationPool::IterationPool(int threads) {
    if (threads < 1) threads = 1;
    workers_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
        try {
            workers_.emplace_back([this, i] { workerLoop(i); });
        } catch (const std::system_error&) {
            // Short of memory for another stack: iterate on the threads that started.
            if (workers_.empty()) throw;
            break;
        }
    }
}

IterationPool::~IterationPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w.join();
}

namespace {

// An exception must not leave the effect's callback; the host records it and fails that iteration.
A_Err runOne(HostServices* host, AEGP_IterateGenericCallback callback, void* refcon, A_long thread, A_long i,
             A_long iterations) {
    try {
        return callback(refcon, thread, i, iterations);
    } catch (const std::exception& e) {
        if (host) host->violation("an AEGP_IterateGeneric callback threw: " + std::string(e.what()));
    } catch (...) {
        if (host) host->violation("an AEGP_IterateGeneric callback threw");
    }
    return PF_Err_INTERNAL_STRUCT_DAMAGED;
}

}  // namespace

A_Err IterationPool::run(A_long iterations, void* refcon, AEGP_IterateGenericCallback callback, HostServices* host) {
    if (iterations <= 0) return 0;
    std::unique_lock<std::mutex> lock(mutex_);
    iterations_ = iterations;
    refcon_ = refcon;
    callback_ = callback;
    host_ = host;
    next_.store(0);
    firstError_ = 0;
    threadsUsed_ = 0;
    open_ = true;
    ++generation_;
    lock.unlock();
    wake_.notify_all();
    lock.lock();
    // Done when every iteration is taken and none is still running: a worker
    // the scheduler wakes late is not waited for.
    done_.wait(lock, [this] { return activeWorkers_ == 0 && next_.load() >= iterations_; });
    open_ = false;
    return firstError_;
}

void IterationPool::workerLoop(int index) {
    insideWorker = true;
    unsigned seen = 0;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        if (!open_ || next_.load() >= iterations_) continue;
        ++activeWorkers_;
        const A_long iterations = iterations_;
        void* refcon = refcon_;
        const AEGP_IterateGenericCallback callback = callback_;
        HostServices* host = host_;
        lock.unlock();

        // Host calls from this worker reach the host that asked for the iteration.
        HostServices* before = HostServices::swapActive(host);
        bool ran = false;
        A_Err err = 0;
        for (A_long i; (i = next_.fetch_add(1)) < iterations;) {
            ran = true;
            const A_Err e = runOne(host, callback, refcon, index, i, iterations);
            if (e && !err) err = e;
        }
        HostServices::swapActive(before);

        lock.lock();
        if (ran) ++threadsUsed_;
        if (err && !firstError_) firstError_ = err;
        if (--activeWorkers_ == 0) done_.notify_all();
    }
}

}  // namespace emulator
