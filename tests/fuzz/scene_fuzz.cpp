// Scene files: any text is either a scene or one InputError, never a crash or
// another kind of failure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/input_error.h"
#include "cli/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        cli::parseScene(text, "fuzz.json", "/nonexistent", "fuzz");
    } catch (const cli::InputError&) {
    }
    return 0;
}
