// Four pixels or channels at a time in the compiler's vector types (GCC and
// Clang): SIMD on any target without one's intrinsics. Lanes move in and out
// with memcpy, so rows need no particular alignment.
#pragma once

#include <cstdint>
#include <cstring>

namespace emulator::lanes {

constexpr int count = 4;

using U32 = std::uint32_t __attribute__((vector_size(16)));
using I32 = std::int32_t __attribute__((vector_size(16)));
using F32 = float __attribute__((vector_size(16)));

template <typename Lanes, typename T>
inline Lanes load(const T* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T, typename Lanes>
inline void store(T* p, Lanes v) {
    std::memcpy(p, &v, sizeof v);
}

// Whether any lane is non-zero (comparison results are all ones or zero).
inline bool any(I32 v) {
    std::uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}
inline bool all(I32 v) { return !any(~v); }

template <typename To, typename From>
inline To convert(From v) {
    return __builtin_convertvector(v, To);
}

}  // namespace emulator::lanes
