// Files removed on a thread of its own. Removing a frame of a few megabytes
// costs the file system a millisecond or two, time the thread feeding an
// encoder should spend feeding it.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class FileRemover {
public:
    FileRemover();
    // Removes whatever is still queued, then stops.
    ~FileRemover();
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

    // Queues `path` for removal; a file already gone is no error.
    void remove(std::string path);
    // Returns once every file queued so far is removed.
    void drain();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    bool busy_ = false;  // a removal is under way outside the lock
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace platform
