// The studio's connections, read by one thread: a request is answered on a
// worker only once all of it has arrived, so connections that are slow or idle
// hold no worker, and each request has a deadline for the whole of it, head and
// body, however it trickles in.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/owned_fd.h"
#include "studio/request_framing.h"

namespace httplib {
class ThreadPool;
}

namespace studio {

struct ConnectionLimits {
    FramingLimits framing;
    std::chrono::milliseconds requestTime{10000};  // from a request's first byte to its last
    std::chrono::milliseconds idleTime{60000};     // an open connection with no request on it
    std::size_t connections = 256;                 // beyond it, the one nearest its deadline goes
    std::size_t workers = 16;
};

class ConnectionLoop {
public:
    // Answers `request` (its bytes, as framed) on connection `fd`; returns
    // whether the connection stays open for another request.
    using Answer = std::function<bool(const std::string& request, int fd)>;
    // The whole reply to a request refused before it is answered: its status
    // and why (too large, too slow, malformed); the connection closes after it.
    using Refusal = std::function<std::string(int status, const std::string& message)>;

    ConnectionLoop(Answer answer, Refusal refusal, const ConnectionLimits& limits);
    ~ConnectionLoop();  // stop(), and waits for the answers being written
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    // Takes over an accepted connection.
    void add(int fd);
    // Closes every connection no answer is being written to; those close once answered.
    void stop();
    // Waits up to `time` for the answers being written; true when none is left.
    bool waitForAnswers(std::chrono::milliseconds time);

private:
    struct Connection;
    using Clock = std::chrono::steady_clock;

    void run();
    void watch(int fd);
    void readFrom(int fd);
    bool frame(int fd);  // false once the connection has gone to a worker
    void refuse(int fd, int status, const std::string& message);
    void close(int fd);
    void expire(Clock::time_point now);
    void makeRoom();
    void answerOn(int fd, std::string request, std::string rest);
    int waitMs(Clock::time_point now) const;
    void wake();

    Answer answer_;
    Refusal refusal_;
    const ConnectionLimits limits_;
    platform::OwnedFd epoll_;
    platform::OwnedFd wake_;
    std::map<int, Connection> connections_;  // the loop thread's own

    std::mutex mutex_;  // guards what other threads hand the loop, and the count of answers
    std::condition_variable answered_;
    std::vector<std::pair<int, std::string>> handedBack_;  // connections and the bytes already read past a request
    std::size_t answering_ = 0;
    bool stopping_ = false;

    std::unique_ptr<httplib::ThreadPool> workers_;
    std::thread thread_;
};

}  // namespace studio
