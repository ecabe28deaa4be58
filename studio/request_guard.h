// Which requests the studio answers at all: only those addressed to the server
// itself, so a page from anywhere else (or a name rebound to this machine)
// cannot drive it.
#pragma once

#include <string>
#include <vector>

namespace studio {

class RequestGuard {
public:
    // `host` is the address the server listens on, `port` its port.
    RequestGuard(const std::string& host, int port);

    // Empty when the request may go on, else why it is refused. `origin` is
    // empty when the request carries none (a request typed in the address bar).
    std::string refusal(const std::string& hostHeader, bool hasOrigin, const std::string& origin) const;

    // The address to print: http://HOST:PORT/
    std::string address() const;

private:
    std::vector<std::string> names_;  // HOST:PORT spellings of this server
};

}  // namespace studio
