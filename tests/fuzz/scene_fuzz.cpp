// Scene files: any text is either a scene or one InputError, never a crash or
// another kind of failure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/input_error.h"
#include "scene/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        scene::parseScene(text, "fuzz.json", "/nonexistent", "fuzz");
    } catch (const platform::InputError&) {
    }
    return 0;
}
