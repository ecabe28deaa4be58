// The tests' one source of repeatable pseudo-random values: xorshift32, so a
// seed names a whole sequence and a failing case replays exactly.
#pragma once

#include <cstdint>

struct Xorshift {
    std::uint32_t state;  // never 0: the sequence would stay at 0
    std::uint32_t next() {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        return state;
    }
};
