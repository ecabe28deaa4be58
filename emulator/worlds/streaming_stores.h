// Writes of whole frames that nothing reads soon: the stores go past the caches
// to memory, so a frame-sized clear or fill neither reads the lines it is about
// to overwrite nor evicts what the next step is working on.
#pragma once

#include <cstddef>

namespace emulator {

// Whether a pass writing `bytes` in all is large enough to stream: a smaller one
// may well stay in the cache for its reader.
inline bool worthStreaming(std::size_t bytes) { return bytes >= std::size_t(1) << 20; }

// memset(dst, 0, bytes), leaving the same bytes.
void streamZero(void* dst, std::size_t bytes);
// memcpy(dst, src, bytes) for blocks that do not overlap, leaving the same bytes.
void streamCopy(void* dst, const void* src, std::size_t bytes);

}  // namespace emulator
