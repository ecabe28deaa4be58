#include "studio/request_framing.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace studio {

namespace {

constexpr std::string_view crlf = "\r\n";
constexpr std::size_t chunkLineBytes = 1024;  // a size and its extensions

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The head's header lines (after the request line, before the blank line).
std::vector<std::string_view> headerLines(std::string_view head) {
    std::vector<std::string_view> lines;
    std::size_t at = head.find(crlf);
    while (at != std::string_view::npos && at + 2 < head.size()) {
        const std::size_t end = head.find(crlf, at + 2);
        if (end == std::string_view::npos || end == at + 2) break;
        lines.push_back(head.substr(at + 2, end - at - 2));
        at = end;
    }
    return lines;
}

bool isHeader(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line[name.size()] == ':' && lowered(line.substr(0, name.size())) == name;
}

// The bodies a chunked request carries are small; their sizes are a few hex digits.
bool chunkSize(std::string_view line, std::size_t& size) {
    std::size_t digits = 0;
    size = 0;
    while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) {
        if (size > (std::size_t(1) << 40)) return false;
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[digits])));
        size = size * 16 + static_cast<std::size_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        ++digits;
    }
    const std::string_view rest = trimmed(line.substr(digits));
    return digits > 0 && (rest.empty() || rest.front() == ';');
}

}  // namespace

std::string tooLargeMessage(std::size_t bodyBytes) {
    return "the request is larger than the studio takes (" + std::to_string(bodyBytes / 1024) + " KiB)";
}

FramedRequest RequestFramer::refused(int status, std::string message) const {
    FramedRequest r;
    r.state = FramedRequest::State::Refused;
    r.status = status;
    r.message = std::move(message);
    return r;
}

FramedRequest RequestFramer::frame(std::string_view bytes) {
    if (headEnd_ == 0) {
        FramedRequest head = readHead(bytes);
        if (headEnd_ == 0 || head.state == FramedRequest::State::Refused) return head;
    }
    if (chunked_) return readChunks(bytes);
    if (bytes.size() < headEnd_ + length_) return {};
    FramedRequest r;
    r.state = FramedRequest::State::Complete;
    r.consumed = headEnd_ + length_;
    r.request = std::string(bytes.substr(0, r.consumed));
    return r;
}

FramedRequest RequestFramer::readHead(std::string_view bytes) {
    const std::size_t from = searched_ > 3 ? searched_ - 3 : 0;
    const std::size_t blank = bytes.find("\r\n\r\n", from);
    if (blank == std::string_view::npos || blank + 4 > limits_.headBytes) {
        searched_ = bytes.size();
        if (bytes.size() > limits_.headBytes)
            return refused(431, "the request's head is larger than the studio takes (" +
                                    std::to_string(limits_.headBytes / 1024) + " KiB)");
        return {};
    }
    const std::string_view head = bytes.substr(0, blank + 4);
    bool hasLength = false;
    std::string transfer;
    for (std::string_view line : headerLines(head)) {
        if (line.front() == ' ' || line.front() == '\t')
            return refused(400, "a header line of the request is folded onto the next; send each on one line");
        if (isHeader(line, "content-length")) {
            const std::string_view value = trimmed(line.substr(15));
            if (value.empty() || value.size() > 18 ||
                !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); }))
                return refused(400, "the request's Content-Length is not a length");
            const std::size_t length = std::stoull(std::string(value));
            if (hasLength && length != length_) return refused(400, "the request gives two Content-Lengths");
            hasLength = true;
            length_ = length;
        } else if (isHeader(line, "transfer-encoding")) {
            if (!transfer.empty()) transfer += ",";
            transfer += lowered(trimmed(line.substr(18)));
        }
    }
    if (!transfer.empty()) {
        if (transfer != "chunked") return refused(400, "the request's body is sent as \"" + transfer + "\"; send it as it is, or chunked");
        if (hasLength) return refused(400, "the request gives both a Content-Length and chunks");
        chunked_ = true;
        length_ = 0;
        next_ = blank + 4;
    } else if (length_ > limits_.bodyBytes) {
        return refused(413, tooLargeMessage(limits_.bodyBytes));
    }
    headEnd_ = blank + 4;
    return {};
}

FramedRequest RequestFramer::readChunks(std::string_view bytes) {
    // Chunk lines and trailers on top of the body: bounded too, so that what a
    // connection holds stays near the limit however the body is cut up.
    const std::size_t encodedBytes = 2 * limits_.bodyBytes + limits_.headBytes;
    if (bytes.size() - headEnd_ > encodedBytes) return refused(413, tooLargeMessage(limits_.bodyBytes));
    while (true) {
        const std::size_t lineEnd = bytes.find(crlf, next_);
        if (lineEnd == std::string_view::npos) {
            if (bytes.size() - next_ > chunkLineBytes)
                return refused(400, lastChunk_ ? "a trailer of the request's chunks is too long"
                                               : "a chunk's size line in the request is too long");
            return {};
        }
        const std::string_view line = bytes.substr(next_, lineEnd - next_);
        if (lastChunk_) {
            next_ = lineEnd + 2;
            if (!line.empty()) continue;  // a trailer: the router has no use for it
            FramedRequest r;
            r.state = FramedRequest::State::Complete;
            r.consumed = next_;
            std::string body;
            body.reserve(length_);
            for (std::size_t at = headEnd_;;) {
                const std::size_t end = bytes.find(crlf, at);
                std::size_t size = 0;
                chunkSize(bytes.substr(at, end - at), size);
                if (size == 0) break;
                body.append(bytes.substr(end + 2, size));
                at = end + 2 + size + 2;
            }
            r.request = withLength(bytes, headEnd_, body);
            return r;
        }
        std::size_t size = 0;
        if (!chunkSize(line, size)) return refused(400, "a chunk of the request's body has no size in hex");
        if (size > limits_.bodyBytes - length_) return refused(413, tooLargeMessage(limits_.bodyBytes));
        if (size == 0) {
            lastChunk_ = true;
            next_ = lineEnd + 2;
            continue;
        }
        const std::size_t dataEnd = lineEnd + 2 + size;
        if (bytes.size() < dataEnd + 2) return {};
        if (bytes.substr(dataEnd, 2) != crlf) return refused(400, "a chunk of the request's body is longer than its size");
        length_ += size;
        next_ = dataEnd + 2;
    }
}

// The head without its Transfer-Encoding, with the decoded body's length.
std::string RequestFramer::withLength(std::string_view bytes, std::size_t headEnd, const std::string& body) const {
    const std::string_view head = bytes.substr(0, headEnd);
    std::string out(head.substr(0, head.find(crlf) + 2));
    for (std::string_view line : headerLines(head)) {
        if (isHeader(line, "transfer-encoding")) continue;
        out.append(line).append(crlf);
    }
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}

FramedRequest frameRequest(std::string_view bytes, const FramingLimits& limits) {
    return RequestFramer(limits).frame(bytes);
}

}  // namespace studio
