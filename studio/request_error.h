// A request the studio cannot carry out, with the HTTP status that says why
// (4xx: the request; 500: the effect or the host) and a message for the page.
#pragma once

#include <stdexcept>
#include <string>

namespace studio {

class RequestError : public std::runtime_error {
public:
    RequestError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

}  // namespace studio
