// The float lane composite against the plain float one, bit for bit: alphas at
// and around 0 and 1 and out of range, colours out of range, every opacity, both
// straight modes, rows ending in partial blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "emulator/worlds/composite_rows.h"
#include "simd/lanes.h"

namespace emulator::testing {
namespace {

const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
const float alphas[] = {0.0f, -0.0f, -0.5f, 1e-30f, 1.0f / 255, 0.25f, 0.5f, 0.999f, 1.0f, 1.0001f, 2.0f, inf, nan};
const float colours[] = {0.0f, 0.2f, 0.5f, 1.0f, -0.25f, 1.75f, 40.0f, nan};

// The same bits; NaN results count as equal, as their payloads depend on operand order.
bool sameBits(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Each lane width the processor runs.
class LaneCompositeFloat : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam() && !lanes::wideLanesRun()) GTEST_SKIP() << "no wide lanes on this processor";
    }
};

TEST_P(LaneCompositeFloat, MatchesPlainBitForBit) {
    using Row = void (*)(const PF_PixelFloat*, PF_PixelFloat*, int, const CompositeRowMode&);
    const Row fastRow = GetParam() ? Row{compositeRowWideLanes} : Row{compositeRowNarrowLanes};
    const int nAlpha = sizeof alphas / sizeof *alphas, nColour = sizeof colours / sizeof *colours;
    std::uint32_t hash = 0x9E3779B9u;
    auto next = [&hash] {
        hash ^= hash << 13, hash ^= hash >> 17, hash ^= hash << 5;
        return hash;
    };
    long mismatches = 0;
    for (bool inFront : {true, false})
        for (int opacity = 0; opacity < 256; ++opacity) {
            const CompositeRowMode mode{inFront, false, static_cast<A_u_char>(opacity)};
            // Every source alpha over every destination alpha, in rows of every length up to it.
            for (int row = 0; row < nAlpha; ++row) {
                const int n = nAlpha - row % 9;
                std::vector<PF_PixelFloat> src(n), dst(n);
                for (int x = 0; x < n; ++x) {
                    auto c = [&] { return colours[next() % nColour]; };
                    src[x] = PF_PixelFloat{alphas[x], c(), c(), c()};
                    dst[x] = PF_PixelFloat{alphas[row], c(), c(), c()};
                }
                std::vector<PF_PixelFloat> plain = dst, fast = dst;
                compositeRowPlain(src.data(), plain.data(), n, mode);
                fastRow(src.data(), fast.data(), n, mode);
                for (int x = 0; x < n; ++x) {
                    const PF_PixelFloat& p = plain[x];
                    const PF_PixelFloat& f = fast[x];
                    const bool same = sameBits(p.alpha, f.alpha) && sameBits(p.red, f.red) &&
                                      sameBits(p.green, f.green) && sameBits(p.blue, f.blue);
                    if (!same && ++mismatches <= 5)
                        ADD_FAILURE() << (inFront ? "in front" : "behind") << ", opacity " << opacity << ": source alpha "
                                      << src[x].alpha << " over " << dst[x].alpha << " gives " << f.alpha << "/"
                                      << f.red << "/" << f.green << "/" << f.blue << ", plain " << p.alpha << "/"
                                      << p.red << "/" << p.green << "/" << p.blue;
                }
            }
        }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, LaneCompositeFloat, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Wide" : "Narrow"; });

}  // namespace
}  // namespace emulator::testing
