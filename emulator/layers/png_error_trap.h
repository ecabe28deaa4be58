// libpng reports errors by longjmp. The stages that call it hold no objects
// with destructors, and the message waits in the trap to become an exception.
#pragma once

#include <png.h>

namespace emulator {

struct PngErrorTrap {
    char message[256] = "";
};

// The error and warning callbacks for png_create_read_struct and
// png_create_write_struct, given a PngErrorTrap as their error pointer.
// Warnings are dropped: what libpng can recover from needs no word.
void onPngError(png_structp png, png_const_charp message);
void onPngWarning(png_structp png, png_const_charp message);

}  // namespace emulator
