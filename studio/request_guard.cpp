/*
 * Keeps the lowercase HOST:PORT spellings the server answers to and checks a request's Host and
 * Origin headers against them; an empty refusal lets the request go on.
 */
#include "studio/request_guard.h"

#include <algorithm>
#include <cctype>

namespace studio {

namespace {

std::string lowered(std::string s) {
    // tolower is undefined for most negative values, so each char goes in as unsigned.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// An IPv6 address is bracketed to keep its colons apart from the port's: "::1" and 8080 give
// "[::1]:8080".
std::string hostPort(const std::string& host, int port) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

RequestGuard::RequestGuard(const std::string& host, int port) {
    names_.push_back(lowered(hostPort(host, port)));
    // Loopback is the server's own address too when it listens there or everywhere.
    if (host == "127.0.0.1" || host == "::1" || host == "localhost" || host == "0.0.0.0" || host == "::") {
        for (const char* loopback : {"127.0.0.1", "localhost", "::1"}) names_.push_back(hostPort(loopback, port));
    }
}

std::string RequestGuard::address() const { return "http://" + names_.front() + "/"; }

std::string RequestGuard::refusal(const std::string& hostHeader, bool hasOrigin, const std::string& origin) const {
    const auto ours = [&](const std::string& name) {
        return std::find(names_.begin(), names_.end(), lowered(name)) != names_.end();
    };
    if (!ours(hostHeader))
        return "refused: the request is addressed to \"" + hostHeader + "\", not to this studio (" + names_.front() +
               ")";
    // The prefix test runs first because substr(7) throws on an origin shorter than seven
    // characters, such as "null".
    if (hasOrigin && !(lowered(origin).rfind("http://", 0) == 0 && ours(origin.substr(7))))
        return "refused: a page from \"" + origin + "\" may not use this studio; open " + address();
    return "";
}

}  // namespace studio
