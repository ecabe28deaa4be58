// The Random order against the algorithm written out from its steps, with a
// Mersenne Twister of the test's own (not the standard library's).
#include <gtest/gtest.h>

#include <numeric>

#include "render/order_modifier.h"

namespace effect::testing {
namespace {

// Seeds itself as a 624-word state is filled from an empty std::seed_seq, then produces the 32-bit
// Mersenne Twister sequence. It takes no seed, so every instance gives the same numbers.
class ReferenceTwister {
public:
    ReferenceTwister() {
        uint32_t* w = state_;
        for (int k = 0; k < 624; ++k) w[k] = 0x8B8B8B8Bu;
        const int p = 306, q = 317;
        auto T = [](uint32_t v) { return v ^ (v >> 27); };
        for (uint32_t k = 0; k < 624; ++k) {
            // (k + 623) % 624 is the word before k, wrapping round at 0. All sums are meant to
            // wrap at 32 bits.
            uint32_t r = 1664525u * T(w[k] ^ w[(k + p) % 624] ^ w[(k + 623) % 624]);
            w[(k + p) % 624] += r;
            r += k;
            w[(k + q) % 624] += r;
            // Word k is replaced last, after r has been added to one word and r plus k to another;
            // another order would give another state.
            w[k] = r;
        }
        for (uint32_t k = 624; k < 1248; ++k) {
            const uint32_t j = k % 624;
            // The second pass swaps the roles: sums inside T, exclusive-or on the words, and the
            // index subtracted.
            uint32_t r = 1566083941u * T(w[j] + w[(k + p) % 624] + w[(k + 623) % 624]);
            w[(k + p) % 624] ^= r;
            r -= j;
            w[(k + q) % 624] ^= r;
            w[j] = r;
        }
        bool restZero = true;
        for (int k = 1; k < 624; ++k) restZero = restZero && w[k] == 0;
        // A state of zeros would only ever produce zeros. The low 31 bits of word 0 do not enter
        // the recurrence, so they are left out of the check.
        if (!(w[0] & 0x80000000u) && restZero) w[0] = 0x80000000u;
        // Marks the state as used up, so the first next() twists before it reads.
        index_ = 624;
    }

    uint32_t next() {
        if (index_ >= 624) twist();
        uint32_t y = state_[index_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

private:
    void twist() {
        // Works in place and in rising order: later words are mixed with ones already renewed, and
        // the last uses the new word 0.
        for (int i = 0; i < 624; ++i) {
            const uint32_t y = (state_[i] & 0x80000000u) | (state_[(i + 1) % 624] & 0x7FFFFFFFu);
            state_[i] = state_[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
        }
        index_ = 0;
    }

    uint32_t state_[624];
    int index_;
};

std::vector<int32_t> referenceShuffle(int n) {
    std::vector<int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    ReferenceTwister twister;
    // Position k is swapped with one at or after it, so positions before k are final.
    for (int k = 0; k + 1 < n; ++k) {
        const uint32_t d = static_cast<uint32_t>(n - 1 - k);
        uint32_t b = 0;
        while ((d >> b) != 0) ++b;
        // With n = 6 and k = 0, d is 5, b is 3 and the mask is 7.
        const uint32_t mask = (1u << b) - 1;
        uint32_t r;
        // Values above d are drawn again, here 6 and 7. Each rejected draw uses up a number and so
        // shifts all later ones.
        do r = twister.next() & mask;
        while (r > d);
        if (r) std::swap(order[k], order[k + r]);
    }
    return order;
}

TEST(RandomOrder, MatchesTheAlgorithmForTwoToTwentyOutlines) {
    for (int n = 2; n <= 20; ++n) {
        std::vector<int32_t> order(n);
        std::iota(order.begin(), order.end(), 0);
        shuffleOutlineOrder(order);
        EXPECT_EQ(order, referenceShuffle(n)) << n << " outlines";
    }
}

TEST(RandomOrder, OneOutlineOrNoneIsLeftAlone) {
    for (int n : {0, 1}) {
        // Filled with 7, which is no valid index here, so a rewrite with indices would show.
        std::vector<int32_t> order(n, 7);
        shuffleOutlineOrder(order);
        EXPECT_EQ(order, std::vector<int32_t>(n, 7));
    }
}

TEST(OrderModifier, RandomLaysOutVerticesOutlineByOutline) {
    myParams s{};
    s.orderModifier = orderRandom;
    for (int i = 0; i < 4; ++i) {
        // x holds the outline's index and y the position within it, so each vertex shows where it
        // came from.
        s.outlines.push_back({PF_PathVertex{double(i), 0, 0, 0, 0, 0}, PF_PathVertex{double(i), 1, 0, 0, 0, 0}});
        s.vertices.insert(s.vertices.end(), s.outlines.back().begin(), s.outlines.back().end());
        s.pathOrder.push_back(i);
    }
    applyOrderModifier(s);
    const std::vector<int32_t> expected = referenceShuffle(4);
    EXPECT_EQ(s.pathOrder, expected);
    ASSERT_EQ(s.vertices.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(s.vertices[k].x, expected[k / 2]);
        EXPECT_EQ(s.vertices[k].y, double(k % 2));
    }
    EXPECT_EQ(s.outlines[2][0].x, 2);  // the outlines keep their stored order
}

TEST(OrderModifier, ReverseTurnsEveryVertexAndTheOutlineOrder) {
    myParams s{};
    s.orderModifier = orderReverse;
    // Outlines of unequal size, so reversing the vertices differs from merely swapping two equal
    // blocks.
    s.outlines = {{PF_PathVertex{1, 0, 0, 0, 0, 0}}, {PF_PathVertex{2, 0, 0, 0, 0, 0}, PF_PathVertex{3, 0, 0, 0, 0, 0}}};
    s.vertices = {s.outlines[0][0], s.outlines[1][0], s.outlines[1][1]};
    s.pathOrder = {0, 1};
    applyOrderModifier(s);
    EXPECT_EQ(s.vertices[0].x, 3);
    EXPECT_EQ(s.vertices[2].x, 1);
    EXPECT_EQ(s.pathOrder, (std::vector<int32_t>{1, 0}));
}

}  // namespace
}  // namespace effect::testing
