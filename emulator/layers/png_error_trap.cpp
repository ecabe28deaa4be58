/*
 * Copies libpng's message into the caller's trap, cut to fit, then jumps to the active setjmp
 * without returning.
 */
#include "emulator/layers/png_error_trap.h"

#include <cstdio>

namespace emulator {

void onPngError(png_structp png, png_const_charp message) {
    auto* trap = static_cast<PngErrorTrap*>(png_get_error_ptr(png));
    std::snprintf(trap->message, sizeof trap->message, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

}  // namespace emulator
