#include "platform/file_remover.h"

#include <cstdio>

namespace platform {

FileRemover::FileRemover() : thread_([this] { run(); }) {}

FileRemover::~FileRemover() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FileRemover::remove(std::string path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(path));
    }
    changed_.notify_all();
}

void FileRemover::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void FileRemover::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing left
        const std::string path = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        std::remove(path.c_str());
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace platform
