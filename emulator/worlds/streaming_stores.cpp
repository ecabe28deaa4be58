/*
 * Clears and copies blocks with streaming 16-byte stores on x86-64, and with plain memset and
 * memcpy elsewhere. Both routines cut a block in three: an ordinary write up to a 64-byte
 * boundary, whole lines streamed, then an ordinary write of what is left. They keep no state
 * between calls.
 */
#include "emulator/worlds/streaming_stores.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace emulator {

#if defined(__x86_64__)

namespace {

constexpr std::size_t line = 64;

// Bytes from p up to the next cache line, at most `bytes`.
std::size_t headOf(const void* p, std::size_t bytes) {
    // With p 48 bytes past a boundary the head is 16; an aligned p gives 0. The cap keeps a short
    // block from being overrun.
    const std::size_t off = reinterpret_cast<std::uintptr_t>(p) % line;
    return std::min(off ? line - off : 0, bytes);
}

}  // namespace

void streamZero(void* dst, std::size_t bytes) {
    auto* d = static_cast<unsigned char*>(dst);
    const std::size_t head = headOf(d, bytes);
    std::memset(d, 0, head);
    d += head, bytes -= head;
    const __m128i zero = _mm_setzero_si128();
    // _mm_stream_si128 needs a 16-byte aligned address, which the head write has ensured.
    for (; bytes >= line; d += line, bytes -= line)
        for (int i = 0; i < 4; ++i) _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16 * i), zero);
    // Streamed stores are weakly ordered: fenced before anyone else may read them.
    _mm_sfence();
    std::memset(d, 0, bytes);
}

void streamCopy(void* dst, const void* src, std::size_t bytes) {
    auto* d = static_cast<unsigned char*>(dst);
    auto* s = static_cast<const unsigned char*>(src);
    const std::size_t head = headOf(d, bytes);
    std::memcpy(d, s, head);
    d += head, s += head, bytes -= head;
    // The head aligns d alone; s may sit at any offset, hence the unaligned load.
    for (; bytes >= line; d += line, s += line, bytes -= line)
        for (int i = 0; i < 4; ++i)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16 * i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i)));
    _mm_sfence();
    std::memcpy(d, s, bytes);
}

#else

void streamZero(void* dst, std::size_t bytes) { std::memset(dst, 0, bytes); }
void streamCopy(void* dst, const void* src, std::size_t bytes) { std::memcpy(dst, src, bytes); }

#endif

}  // namespace emulator
