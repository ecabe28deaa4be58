#include "frames/band_threads.h"

#include <pthread.h>

#include <memory>
#include <mutex>

#include "emulator/iteration_pool.h"

namespace frames {
namespace {

struct BandPool {
    std::mutex inUse;
    std::unique_ptr<emulator::IterationPool> pool;
    int threads = 0;  // asked for: a machine short of memory may start fewer
};

BandPool& bandPool() {
    static BandPool shared;
    // A child forked without exec has none of the pool's threads: it forgets
    // the pool (its memory is the parent's copy) and starts its own.
    static const bool forgetInChild =
        ::pthread_atfork(nullptr, nullptr, [] { (void)shared.pool.release(), shared.threads = 0; }) == 0;
    (void)forgetInChild;
    return shared;
}

A_Err runBand(void* refcon, A_long, A_long i, A_long) {
    (*static_cast<const std::function<void(std::size_t)>*>(refcon))(static_cast<std::size_t>(i));
    return 0;
}

void onThisThread(std::size_t count, const std::function<void(std::size_t)>& body) {
    for (std::size_t i = 0; i < count; ++i) body(i);
}

}  // namespace

void forEachBand(int threads, std::size_t count, const std::function<void(std::size_t)>& body) {
    if (threads <= 1 || count <= 1) return onThisThread(count, body);
    BandPool& shared = bandPool();
    std::unique_lock<std::mutex> lock(shared.inUse, std::try_to_lock);
    if (!lock.owns_lock()) return onThisThread(count, body);
    // A process asks for one count of threads as a rule; another count is a new pool.
    if (!shared.pool || shared.threads != threads) {
        shared.pool.reset();
        shared.pool = std::make_unique<emulator::IterationPool>(threads);
        shared.threads = threads;
    }
    shared.pool->run(static_cast<A_long>(count), const_cast<std::function<void(std::size_t)>*>(&body), runBand);
}

}  // namespace frames
