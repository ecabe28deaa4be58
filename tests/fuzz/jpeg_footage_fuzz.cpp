// JPEG footage: any bytes are either an image within the size footage may
// have or one ImageError, never a crash, a leak or memory the header merely
// claims.
#include "footage_fuzz_check.h"
#include "scene/footage/jpeg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return checkFootageReader(data, size, [](std::FILE* file) { return scene::footage::readJpeg(file, "fuzz.jpg"); });
}
