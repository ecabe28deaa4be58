// Where the row converters read and write: surface row y and world row y of a
// cairoCopyInfo.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/row_converters.h"

namespace raster {

inline const uint32_t* surfaceRow(const cairoCopyInfo* info, A_long y) {
    // cairo rows start 4-byte aligned (the stride is a multiple of 4).
    return reinterpret_cast<const uint32_t*>(info->data + static_cast<ptrdiff_t>(y) * info->stride);
}

template <typename Pixel>
inline Pixel* worldRow(const cairoCopyInfo* info, A_long y) {
    char* base = reinterpret_cast<char*>(info->world->data);
    return reinterpret_cast<Pixel*>(base + static_cast<ptrdiff_t>(y) * info->world->rowbytes);
}

// The 16-bit scale the host has always been given: deliberately not 32768 / 255, so full alpha gives 32767.
constexpr double scale16 = 128.50196;

}  // namespace raster
