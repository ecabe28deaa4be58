#include "studio/http_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

namespace studio {

namespace {

// A reply that stops moving for this long, or takes longer than the whole
// of the other, is abandoned with its connection: a client that reads slowly
// holds a worker no longer.
constexpr std::chrono::milliseconds stalledWrite{10000};
constexpr std::chrono::milliseconds wholeWrite{60000};

void address(int fd, bool peer, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    const int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &length)
                         : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    if (fd < 0 || got != 0) return;
    char host[NI_MAXHOST], service[NI_MAXSERV];
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&addr), length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

// One framed request read from memory; the reply goes to a sink.
class RequestStream : public httplib::Stream {
public:
    RequestStream(const std::string& request, const HttpServer::Sink& sink, int fd)
        : request_(request), sink_(sink), fd_(fd) {}
    bool is_readable() const override { return at_ < request_.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const std::size_t n = std::min(size, request_.size() - at_);
        std::memcpy(ptr, request_.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override { return sink_(ptr, size) ? static_cast<ssize_t>(size) : -1; }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    const std::string& request_;
    const HttpServer::Sink& sink_;
    const int fd_;
    std::size_t at_ = 0;
};

// Writes all of `data` to a non-blocking socket before `deadline`, waiting while its buffer is full.
bool sendAll(int fd, const char* data, std::size_t size, std::chrono::steady_clock::time_point deadline) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLOUT, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(std::min(left, stalledWrite).count())) <= 0) return false;
    }
    return true;
}

const char* reason(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        default: return "Error";
    }
}

}  // namespace

HttpServer::HttpServer(const ConnectionLimits& limits) : limits_(limits) {
    set_payload_max_length(limits.framing.bodyBytes);
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits.idleTime).count());
    // The loop, not the library, holds connections between requests.
    new_task_queue = [] {
        struct Inline : httplib::TaskQueue {
            void enqueue(std::function<void()> fn) override { fn(); }
            void shutdown() override {}
        };
        return new Inline;
    };
    loop_ = std::make_unique<ConnectionLoop>([this](const std::string& request, int fd) { return answerOn(request, fd); },
                                             [this](int status, const std::string& message) { return refusal(status, message); },
                                             limits_);
}

HttpServer::~HttpServer() = default;

void HttpServer::setHeaders(const httplib::Headers& headers) {
    headers_ = headers;
    set_default_headers(headers);
}

bool HttpServer::answer(const std::string& request, const Sink& sink, int fd) {
    RequestStream stream(request, sink, fd);
    bool closed = false;
    const bool written = process_request(stream, false, closed, nullptr);
    return written && !closed;
}

bool HttpServer::answerOn(const std::string& request, int fd) {
    const auto deadline = std::chrono::steady_clock::now() + wholeWrite;
    return answer(request, [fd, deadline](const char* data, std::size_t size) { return sendAll(fd, data, size, deadline); },
                  fd);
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    loop_->add(sock);
    return true;
}

std::string HttpServer::refusal(int status, const std::string& message) const {
    const std::string body = nlohmann::json{{"error", message}}.dump();
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    for (const auto& [name, value] : headers_) reply += name + ": " + value + "\r\n";
    reply += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body;
    return reply;
}

void HttpServer::serve() { listen_after_bind(); }

void HttpServer::stop() {
    httplib::Server::stop();
    loop_->stop();
}

bool HttpServer::waitForAnswers(std::chrono::milliseconds time) { return loop_->waitForAnswers(time); }

}  // namespace studio
