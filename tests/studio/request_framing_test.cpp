// Where a request ends in a connection's bytes, and what the router is given:
// the same request whether its bytes come at once or one by one.
#include <gtest/gtest.h>

#include "studio/request_framing.h"

namespace studio::testing {
namespace {

using State = FramedRequest::State;

const std::string head = "POST /api/x HTTP/1.1\r\nHost: h\r\n";

FramedRequest frameByteByByte(const std::string& bytes, const FramingLimits& limits) {
    RequestFramer framer(limits);
    FramedRequest r;
    for (std::size_t n = 1; n <= bytes.size(); ++n) {
        r = framer.frame(std::string_view(bytes).substr(0, n));
        if (r.state != State::NeedMore) return r;
    }
    return r;
}

TEST(RequestFraming, FindsTheEndOfEachRequestAndWhatTheRouterGets) {
    struct Case {
        const char* name;
        std::string bytes;
        State state;
        std::string request;   // Complete: what the router is given
        std::size_t consumed;  // Complete: bytes the request took
        int status;            // Refused
    };
    const std::string chunkedHead = head + "Transfer-Encoding: chunked\r\n\r\n";
    const std::string asLength = head + "Content-Length: 11\r\n\r\nhello world";
    const Case cases[] = {
        {"no body", "GET / HTTP/1.1\r\nHost: h\r\n\r\nGET /next", State::Complete, "GET / HTTP/1.1\r\nHost: h\r\n\r\n",
         27, 0},
        {"a length", asLength + "GET", State::Complete, asLength, asLength.size(), 0},
        {"chunks", chunkedHead + "5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\nTrailer: t\r\n\r\nGET", State::Complete,
         asLength, chunkedHead.size() + 44, 0},
        {"a head not ended", "GET / HTTP/1.1\r\nHost: h\r\n", State::NeedMore, "", 0, 0},
        {"a body not all there", head + "Content-Length: 5\r\n\r\nhell", State::NeedMore, "", 0, 0},
        {"chunks not ended", chunkedHead + "5\r\nhello\r\n", State::NeedMore, "", 0, 0},
        {"a length over the limit", head + "Content-Length: 65537\r\n\r\n", State::Refused, "", 0, 413},
        {"a chunk over the limit", chunkedHead + "10001\r\n", State::Refused, "", 0, 413},
        {"chunks over the limit", chunkedHead + "8000\r\n" + std::string(0x8000, 'a') + "\r\n8001\r\n", State::Refused,
         "", 0, 413},
        {"a head over its limit", "GET /" + std::string(17 * 1024, 'a'), State::Refused, "", 0, 431},
        {"a chunk size that is not hex", chunkedHead + "zz\r\n", State::Refused, "", 0, 400},
        {"a chunk longer than its size", chunkedHead + "2\r\nabc\r\n", State::Refused, "", 0, 400},
        {"a length and chunks", head + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", State::Refused, "",
         0, 400},
        {"two lengths", head + "Content-Length: 3\r\nContent-Length: 4\r\n\r\n", State::Refused, "", 0, 400},
        {"a length that is not one", head + "Content-Length: -1\r\n\r\n", State::Refused, "", 0, 400},
        {"another coding", head + "Transfer-Encoding: gzip, chunked\r\n\r\n", State::Refused, "", 0, 400},
        {"a folded header", head + "X-A: 1\r\n 2\r\n\r\n", State::Refused, "", 0, 400},
    };
    const FramingLimits limits;
    for (const Case& c : cases) {
        for (const bool pieces : {false, true}) {
            const FramedRequest r = pieces ? frameByteByByte(c.bytes, limits) : frameRequest(c.bytes, limits);
            const std::string how = std::string(c.name) + (pieces ? ", byte by byte" : ", at once");
            ASSERT_EQ(r.state, c.state) << how << ": " << r.message;
            if (c.state == State::Complete) {
                EXPECT_EQ(r.request, c.request) << how;
                EXPECT_EQ(r.consumed, c.consumed) << how;
            }
            if (c.state == State::Refused) {
                EXPECT_EQ(r.status, c.status) << how << ": " << r.message;
                EXPECT_FALSE(r.message.empty()) << how;
            }
        }
    }
}

}  // namespace
}  // namespace studio::testing
