// Bad input to the command: a scene, an option or an output folder it cannot use.
// The message already names the file, the place and the problem; the command
// prints it as it is and exits with status 2.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The effect or the host failed while rendering (exit status 1).
class RenderFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform
