// Eight pixels at a time in the compiler's vector types (GCC and Clang), so the
// converters run as SIMD on any target without intrinsics of one. Lanes are
// moved in and out with memcpy: rows need no particular alignment.
#pragma once

#include <cstdint>
#include <cstring>

// Lanes wider than the target's registers pass between inline helpers of one
// file only, so the calling convention the compiler warns about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace raster {

constexpr int laneCount = 4;

using U32Lanes = uint32_t __attribute__((vector_size(4 * laneCount)));
using I32Lanes = int32_t __attribute__((vector_size(4 * laneCount)));
using F32Lanes = float __attribute__((vector_size(4 * laneCount)));
using F64Lanes = double __attribute__((vector_size(8 * laneCount)));

template <typename Lanes, typename T>
inline Lanes loadLanes(const T* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T, typename Lanes>
inline void storeLanes(T* p, Lanes v) {
    std::memcpy(p, &v, sizeof v);
}

// Whether any lane is non-zero (comparison results are all ones or zero).
inline bool anyLane(U32Lanes v) {
    uint64_t halves[laneCount / 2];
    std::memcpy(halves, &v, sizeof halves);
    uint64_t any = 0;
    for (uint64_t h : halves) any |= h;
    return any != 0;
}
inline bool anyLane(I32Lanes v) { return anyLane(reinterpret_cast<U32Lanes>(v)); }
inline bool allLanes(I32Lanes v) { return !anyLane(~v); }

template <typename To, typename From>
inline To convertLanes(From v) {
    return __builtin_convertvector(v, To);
}

}  // namespace raster
