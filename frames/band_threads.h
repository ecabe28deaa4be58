// The threads that compress a PNG's bands: one pool for the whole process,
// started by the first frame that asks for more than one thread and kept for
// every later frame, so a sequence does not start threads frame by frame.
#pragma once

#include <cstddef>
#include <functional>

namespace frames {

// Runs body(i) for i in 0..count-1 on up to `threads` threads (the caller waits
// for all). While another frame holds the pool, the calling thread runs them alone.
void forEachBand(int threads, std::size_t count, const std::function<void(std::size_t)>& body);

}  // namespace frames
