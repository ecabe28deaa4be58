// A composite whose source is known to be transparent black throughout: nothing
// of the source shows, so only the destination is read, and written only where
// an empty pixel still holds colour, which the composite clears.
#include <cstdint>
#include <cstring>

#include "emulator/worlds/composite_rows.h"

namespace emulator {
namespace {

typedef std::uint32_t StaleWords __attribute__((vector_size(16)));
typedef std::uint64_t StalePairs __attribute__((vector_size(16)));

template <typename V>
[[gnu::always_inline]] inline V loadStaleVector(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
[[gnu::always_inline]] inline bool anyStaleLane(V v) {
    std::uint64_t w[2];
    std::memcpy(w, &v, sizeof w);
    return (w[0] | w[1]) != 0;
}

// Integer depths: a pixel is a word (8 bits) or a pair of words (16 bits) whose
// low bits hold alpha; `stale` marks pixels with no alpha but some colour.
template <typename V, typename Lane, typename Pixel>
void clearStaleIntegers(Pixel* dst, int count, Lane alphaMask) {
    static_assert(sizeof(Lane) == sizeof(Pixel), "a lane holds one pixel");
    constexpr int perVector = static_cast<int>(16 / sizeof(Pixel));
    int x = 0;
    for (; x + perVector <= count; x += perVector) {
        const V d = loadStaleVector<V>(dst + x);
        const V stale = (V)(((d & alphaMask) == 0) & (d != 0));
        if (!anyStaleLane(stale)) continue;
        const V kept = d & ~stale;
        std::memcpy(dst + x, &kept, sizeof kept);
    }
    for (; x < count; ++x) {
        Lane w;
        std::memcpy(&w, dst + x, sizeof w);
        if ((w & alphaMask) == 0 && w != 0) dst[x] = Pixel{};
    }
}

}  // namespace

void compositeRowEmptySource(PF_Pixel* dst, int count) {
    clearStaleIntegers<StaleWords, std::uint32_t>(dst, count, 0xFFu);
}

void compositeRowEmptySource(PF_Pixel16* dst, int count) {
    clearStaleIntegers<StalePairs, std::uint64_t>(dst, count, 0xFFFFu);
}

// Float alpha at or below zero counts as empty, as in the plain path; four
// pixels of zero bytes at a time are passed over in one test.
void compositeRowEmptySource(PF_PixelFloat* dst, int count) {
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        const StaleWords d = loadStaleVector<StaleWords>(dst + x) | loadStaleVector<StaleWords>(dst + x + 1) | loadStaleVector<StaleWords>(dst + x + 2) |
                        loadStaleVector<StaleWords>(dst + x + 3);
        if (!anyStaleLane(d)) continue;
        for (int k = 0; k < 4; ++k)
            if (dst[x + k].alpha <= 0.0f && anyStaleLane(loadStaleVector<StaleWords>(dst + x + k))) dst[x + k] = PF_PixelFloat{};
    }
    for (; x < count; ++x)
        if (dst[x].alpha <= 0.0f && anyStaleLane(loadStaleVector<StaleWords>(dst + x))) dst[x] = PF_PixelFloat{};
}

}  // namespace emulator
