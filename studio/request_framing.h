// Where one request in a connection's bytes ends, before any of it reaches
// the router: the head up to its blank line and the body by its length or its
// chunks, within limits, so that a body never grows past what the studio takes
// and a chunked body reaches the router as one with a length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace studio {

struct FramingLimits {
    std::size_t headBytes = 16 * 1024;
    std::size_t bodyBytes = 64 * 1024;
};

struct FramedRequest {
    enum class State {
        NeedMore,  // the request has not all arrived
        Complete,  // `request` holds it, taking `consumed` bytes of the input
        Refused,   // answer `status` with `message` and close the connection
    };
    State state = State::NeedMore;
    std::size_t consumed = 0;
    std::string request;  // the head, and the body with a Content-Length
    int status = 0;
    std::string message;
};

// Finds the end of one request as its bytes arrive. Each call is given all
// the bytes from the request's start (more than the last time, or the same);
// it goes on from where the last call stopped, so a request that trickles in
// is read once, not once per piece.
class RequestFramer {
public:
    explicit RequestFramer(const FramingLimits& limits) : limits_(limits) {}
    FramedRequest frame(std::string_view bytes);

private:
    FramedRequest refused(int status, std::string message) const;
    FramedRequest readHead(std::string_view bytes);
    FramedRequest readChunks(std::string_view bytes);
    std::string withLength(std::string_view bytes, std::size_t end, const std::string& body) const;

    FramingLimits limits_;
    std::size_t headEnd_ = 0;   // past the head's blank line; 0 until it has arrived
    std::size_t searched_ = 0;  // bytes searched for the blank line so far
    bool chunked_ = false;
    std::size_t length_ = 0;    // the body's length, or the chunks' decoded length so far
    std::size_t next_ = 0;      // where the next chunk's size line starts
    bool lastChunk_ = false;    // the zero-size chunk has arrived; trailers follow
};

// The first request in `bytes`, all of which have arrived.
FramedRequest frameRequest(std::string_view bytes, const FramingLimits& limits);

// The message of a refusal for a body over `bodyBytes`, for every path that refuses one.
std::string tooLargeMessage(std::size_t bodyBytes);

}  // namespace studio
