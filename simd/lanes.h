// Pixels or channels several at a time in the compiler's vector types (GCC
// and Clang): SIMD on any target without one's intrinsics. Narrow lanes are
// four 32-bit values, which every x86-64 and Arm processor has; wide lanes are
// eight, built for AVX2 and run where the processor has it. Lanes move in and
// out with memcpy, so rows need no particular alignment.
#pragma once

#include <cstdint>
#include <cstring>

// Wide lanes are built by GCC for x86-64. Clang holds every call that passes a
// wide vector, an inlined helper's too, to one calling convention, which the
// helpers shared by both widths do not keep; built by Clang, rows run narrow.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KNOTWISP_WIDE_LANES_BUILT 1
#include <immintrin.h>
#define KNOTWISP_WIDE_LANES __attribute__((target("avx2")))
#else
#define KNOTWISP_WIDE_LANES_BUILT 0
#define KNOTWISP_WIDE_LANES
#endif

namespace lanes {

template <int N>
struct Lanes {
    static constexpr int count = N;
    typedef std::uint32_t U32 __attribute__((vector_size(4 * N)));
    typedef std::int32_t I32 __attribute__((vector_size(4 * N)));
    typedef float F32 __attribute__((vector_size(4 * N)));
    typedef double F64 __attribute__((vector_size(8 * N)));
};
using Narrow = Lanes<4>;
using Wide = Lanes<8>;

// Whether this processor runs the functions built with KNOTWISP_WIDE_LANES.
inline bool wideLanesRun() {
#if KNOTWISP_WIDE_LANES_BUILT
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

template <typename V, typename T>
[[gnu::always_inline]] inline V load(const T* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T, typename V>
[[gnu::always_inline]] inline void store(T* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// Whether any lane is non-zero (comparison results are all ones or zero).
template <typename V>
[[gnu::always_inline]] inline bool any(V v) {
    std::uint64_t words[sizeof v / 8];
    std::memcpy(words, &v, sizeof v);
    std::uint64_t any = 0;
    for (std::uint64_t w : words) any |= w;
    return any != 0;
}
template <typename V>
[[gnu::always_inline]] inline bool all(V v) {
    return !any(~v);
}

template <typename To, typename From>
[[gnu::always_inline]] inline To convert(From v) {
    return __builtin_convertvector(v, To);
}

// Whether any lane of a 16- or 32-byte vector is non-zero, in one test rather
// than its words taken out and joined. Inlined into functions built with
// KNOTWISP_WIDE_LANES (or flattened into one).
template <typename V>
KNOTWISP_WIDE_LANES inline bool wideAny(V v) {
    static_assert(sizeof v == 16 || sizeof v == 32, "a vector of lanes");
#if KNOTWISP_WIDE_LANES_BUILT
    if constexpr (sizeof v == 32) {
        const __m256i bits = reinterpret_cast<__m256i>(v);
        return !_mm256_testz_si256(bits, bits);
    } else {
        const __m128i bits = reinterpret_cast<__m128i>(v);
        return !_mm_testz_si128(bits, bits);
    }
#else
    return any(v);
#endif
}

// Whether any lane of L's vector is set, in the way that suits L: one test in
// wide lanes (the caller built with KNOTWISP_WIDE_LANES or flattened into one).
template <typename L, typename V>
[[gnu::always_inline]] inline bool anyIn(V v) {
    if constexpr (L::count == Wide::count)
        return wideAny(v);
    else
        return any(v);
}

// Four 32-bit integers as four doubles in wide lanes: one instruction, where
// the compiler's own conversion takes each half apart. Inlined into functions
// built with KNOTWISP_WIDE_LANES (or flattened into one).
KNOTWISP_WIDE_LANES inline Lanes<4>::F64 wideToDoubles(Lanes<4>::I32 v) {
#if KNOTWISP_WIDE_LANES_BUILT
    return reinterpret_cast<Lanes<4>::F64>(_mm256_cvtepi32_pd(reinterpret_cast<__m128i>(v)));
#else
    return __builtin_convertvector(v, Lanes<4>::F64);
#endif
}

}  // namespace lanes
