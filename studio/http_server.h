// The HTTP library's server with the studio's own connections: the library
// accepts them and the connection loop reads them, and each request, once it
// has all arrived, goes through the library's parser and handler table. The
// same path answers a request given as bytes, with no socket at all.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "studio/connection_loop.h"

namespace studio {

class HttpServer : public httplib::Server {
public:
    // Takes the reply's bytes as they are written; false when they cannot go out.
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    explicit HttpServer(const ConnectionLimits& limits);
    ~HttpServer() override;

    // The headers every reply carries, refusals of the connection loop too.
    void setHeaders(const httplib::Headers& headers);

    // Answers one request, as framed, writing the reply to `sink`; `fd` is
    // the connection it came on (-1: none). Returns whether the connection may
    // carry another request.
    bool answer(const std::string& request, const Sink& sink, int fd = -1);

    // Serves on the bound port until stop().
    void serve();
    void stop();
    // After stop(): waits up to `time` for the answers still being written.
    bool waitForAnswers(std::chrono::milliseconds time);

    const ConnectionLimits& limits() const { return limits_; }

private:
    bool process_and_close_socket(socket_t sock) override;
    std::string refusal(int status, const std::string& message) const;
    bool answerOn(const std::string& request, int fd);

    const ConnectionLimits limits_;
    httplib::Headers headers_;
    std::unique_ptr<ConnectionLoop> loop_;
};

}  // namespace studio
