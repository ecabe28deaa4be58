#include "render/order_modifier.h"

#include <algorithm>
#include <random>

namespace {

int bitCount(uint32_t v) {
    int bits = 0;
    for (; v; v >>= 1) ++bits;
    return bits;
}

}  // namespace

void shuffleOutlineOrder(std::vector<int32_t>& order) {
    const size_t n = order.size();
    if (n < 2) return;
    // Both the engine and its seeding by an empty seed sequence are fixed by the
    // language standard, so every library gives the same words; the draw below is
    // written out because the standard distributions are not.
    std::seed_seq seeds;
    std::mt19937 engine(seeds);
    for (size_t k = 0; k + 1 < n; ++k) {
        const uint32_t d = static_cast<uint32_t>(n - 1 - k);
        const int b = bitCount(d);
        const uint32_t mask = b >= 32 ? 0xFFFFFFFFu : (1u << b) - 1;
        uint32_t r;
        do {
            r = static_cast<uint32_t>(engine()) & mask;
        } while (r > d);
        if (r != 0) std::swap(order[k], order[k + r]);
    }
}

void applyOrderModifier(myParams& s) {
    if (s.orderModifier == orderReverse) {
        std::reverse(s.vertices.begin(), s.vertices.end());
        std::reverse(s.pathOrder.begin(), s.pathOrder.end());
    } else if (s.orderModifier == orderRandom) {
        if (s.pathOrder.empty()) return;  // a mask has no outline order to shuffle
        shuffleOutlineOrder(s.pathOrder);
        s.vertices.clear();
        for (int32_t k : s.pathOrder) s.vertices.insert(s.vertices.end(), s.outlines[k].begin(), s.outlines[k].end());
    }
}
