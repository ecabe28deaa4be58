#include "studio/connection_loop.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace studio {

namespace {

// After a refusal the client may still be sending; what it sends is read and
// dropped for a moment, so that closing does not reset the connection before
// the client has read why.
constexpr std::chrono::milliseconds drainTime{1000};

}  // namespace

struct ConnectionLoop::Connection {
    enum class State { Idle, Reading, Draining };
    explicit Connection(const FramingLimits& limits) : framer(limits) {}
    State state = State::Idle;
    std::string bytes;
    RequestFramer framer;
    Clock::time_point deadline;
};

ConnectionLoop::ConnectionLoop(Answer answer, Refusal refusal, const ConnectionLimits& limits)
    : answer_(std::move(answer)), refusal_(std::move(refusal)), limits_(limits) {
    epoll_.reset(::epoll_create1(EPOLL_CLOEXEC));
    wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!epoll_ || !wake_) throw std::runtime_error("cannot watch the studio's connections");
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_.get();
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, wake_.get(), &event);
    workers_ = std::make_unique<httplib::ThreadPool>(limits.workers);
    thread_ = std::thread(&ConnectionLoop::run, this);
}

ConnectionLoop::~ConnectionLoop() {
    stop();
    thread_.join();
    workers_->shutdown();
    for (const auto& handed : handedBack_) ::close(handed.first);
}

void ConnectionLoop::add(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_) {
            handedBack_.emplace_back(fd, std::string());
            fd = -1;
        }
    }
    if (fd >= 0) ::close(fd);
    wake();
}

void ConnectionLoop::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake();
}

bool ConnectionLoop::waitForAnswers(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> lock(mutex_);
    return answered_.wait_for(lock, time, [&] { return answering_ == 0; });
}

void ConnectionLoop::wake() {
    const std::uint64_t one = 1;
    if (::write(wake_.get(), &one, sizeof one) < 0) {
        // Already woken: the counter is full of wake-ups not yet read.
    }
}

void ConnectionLoop::run() {
    epoll_event events[64];
    while (true) {
        std::vector<std::pair<int, std::string>> adopted;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
            adopted.swap(handedBack_);
        }
        for (auto& [fd, rest] : adopted) {
            makeRoom();
            Connection& c = connections_.emplace(fd, Connection(limits_.framing)).first->second;
            c.deadline = Clock::now() + limits_.idleTime;
            c.bytes = std::move(rest);
            watch(fd);
            frame(fd);  // a request sent right behind the last one
        }
        const int ready = ::epoll_wait(epoll_.get(), events, 64, waitMs(Clock::now()));
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_.get()) {
                std::uint64_t count = 0;
                if (::read(wake_.get(), &count, sizeof count) < 0) {
                }
                continue;
            }
            if (connections_.count(fd)) readFrom(fd);
        }
        expire(Clock::now());
    }
    for (const auto& entry : connections_) ::close(entry.first);
    connections_.clear();
}

void ConnectionLoop::watch(int fd) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event);
}

void ConnectionLoop::readFrom(int fd) {
    char buffer[16 * 1024];
    // A client that sends faster than the loop reads gets a turn, not the loop:
    // what is left is read on its next turn.
    for (int turn = 0; turn < 16; ++turn) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return close(fd);
        Connection& c = connections_.at(fd);
        if (c.state == Connection::State::Draining) continue;
        c.bytes.append(buffer, static_cast<std::size_t>(n));
        if (!frame(fd)) return;
    }
}

bool ConnectionLoop::frame(int fd) {
    Connection& c = connections_.at(fd);
    if (c.bytes.empty() || c.state == Connection::State::Draining) return true;
    if (c.state == Connection::State::Idle) {
        c.state = Connection::State::Reading;
        c.deadline = Clock::now() + limits_.requestTime;
    }
    FramedRequest framed = c.framer.frame(c.bytes);
    switch (framed.state) {
        case FramedRequest::State::NeedMore: return true;
        case FramedRequest::State::Refused: refuse(fd, framed.status, framed.message); return true;
        case FramedRequest::State::Complete: break;
    }
    std::string rest = c.bytes.substr(framed.consumed);
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
    connections_.erase(fd);
    answerOn(fd, std::move(framed.request), std::move(rest));
    return false;
}

void ConnectionLoop::refuse(int fd, int status, const std::string& message) {
    Connection& c = connections_.at(fd);
    const std::string reply = refusal_(status, message);
    // A small reply into an empty socket buffer; a client that reads nothing loses it.
    if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
    }
    ::shutdown(fd, SHUT_WR);
    c.state = Connection::State::Draining;
    c.bytes.clear();
    c.bytes.shrink_to_fit();
    c.deadline = Clock::now() + drainTime;
}

void ConnectionLoop::close(int fd) {
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    connections_.erase(fd);
}

void ConnectionLoop::expire(Clock::time_point now) {
    std::vector<int> due;
    for (const auto& [fd, c] : connections_)
        if (c.deadline <= now) due.push_back(fd);
    for (int fd : due) {
        Connection& c = connections_.at(fd);
        if (c.state == Connection::State::Reading)
            refuse(fd, 408,
                   "the request did not all arrive within " +
                       std::to_string(limits_.requestTime.count() / 1000) + " s; send it whole");
        else
            close(fd);
    }
}

// A new connection always gets in: the one nearest its deadline makes way.
void ConnectionLoop::makeRoom() {
    while (connections_.size() >= limits_.connections && !connections_.empty()) {
        auto first = std::min_element(connections_.begin(), connections_.end(),
                                      [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
        close(first->first);
    }
}

void ConnectionLoop::answerOn(int fd, std::string request, std::string rest) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++answering_;
    }
    workers_->enqueue([this, fd, request = std::move(request), rest = std::move(rest)]() mutable {
        bool keepOpen = false;
        try {
            keepOpen = answer_(request, fd);
        } catch (...) {
            // The answer could not be written whole: the connection cannot go on.
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --answering_;
            if (keepOpen && !stopping_)
                handedBack_.emplace_back(fd, std::move(rest));
            else
                ::close(fd);
        }
        answered_.notify_all();
        wake();
    });
}

int ConnectionLoop::waitMs(Clock::time_point now) const {
    Clock::time_point next = now + std::chrono::seconds(1);
    for (const auto& entry : connections_) next = std::min(next, entry.second.deadline);
    if (next <= now) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
}

}  // namespace studio
