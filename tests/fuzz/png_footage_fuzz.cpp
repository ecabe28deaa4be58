// PNG footage: any bytes are either an image within the size footage may have
// or one ImageError, never a crash, a leak or memory the header merely claims.
#include "emulator/layers/png_image.h"
#include "footage_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return checkFootageReader(data, size, [](std::FILE* file) { return emulator::readPng(file, "fuzz.png"); });
}
