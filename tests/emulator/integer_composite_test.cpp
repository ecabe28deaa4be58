// The integer and lane composites against the plain floating-point one, which
// they must match bit for bit: every source alpha, destination alpha and
// opacity at 8 bits, the opacities and a dense set of alphas at 16, colours
// dense at both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "emulator/worlds/composite_rows.h"
#include "emulator/worlds/compositing.h"
#include "emulator/worlds/owned_world.h"
#include "simd/lanes.h"
#include "support/xorshift.h"

namespace emulator::testing {
namespace {

const CompositeRowMode modes[] = {{true, false, 0}, {true, true, 0}, {false, false, 0}, {false, true, 0}};

template <typename Pixel>
std::string describe(const Pixel& s, const Pixel& d, const CompositeRowMode& m) {
    std::ostringstream out;
    out << (m.inFront ? "in front" : "behind") << (m.premultiplied ? ", premultiplied" : ", straight")
        << ", opacity " << int(m.opacity) << ": source " << +s.alpha << "/" << +s.red << "/" << +s.green << "/"
        << +s.blue << " over " << +d.alpha << "/" << +d.red << "/" << +d.green << "/" << +d.blue;
    return out.str();
}

template <typename Pixel>
using RowFunction = void (*)(const Pixel*, Pixel*, int, const CompositeRowMode&);

// Composites every source alpha in `alphas` over every destination alpha in
// `alphas` at every opacity, in every mode, with `fast` and with the plain
// path; the colours come from `colour`.
template <typename Pixel>
void expectMatchesPlain(RowFunction<Pixel> fast, const std::vector<unsigned>& alphas, unsigned (*colour)(Xorshift&)) {
    const int n = static_cast<int>(alphas.size());
    std::vector<Pixel> src(n), dst(n), plain(n), fastResult(n);
    Xorshift hash{0x2545F491u};
    long mismatches = 0;
    for (CompositeRowMode mode : modes)
        for (int opacity = 0; opacity < 256; ++opacity) {
            mode.opacity = static_cast<A_u_char>(opacity);
            for (int row = 0; row < n; ++row) {
                using C = decltype(Pixel{}.alpha);
                for (int x = 0; x < n; ++x) {
                    src[x] = Pixel{C(alphas[x]), C(colour(hash)), C(colour(hash)), C(colour(hash))};
                    dst[x] = Pixel{C(alphas[row]), C(colour(hash)), C(colour(hash)), C(colour(hash))};
                }
                plain = dst;
                fastResult = dst;
                compositeRowPlain(src.data(), plain.data(), n, mode);
                fast(src.data(), fastResult.data(), n, mode);
                for (int x = 0; x < n; ++x)
                    if (std::memcmp(&plain[x], &fastResult[x], sizeof(Pixel)) != 0 && ++mismatches <= 5)
                        ADD_FAILURE() << describe(src[x], dst[x], mode) << " gives " << describe(fastResult[x], plain[x], mode)
                                      << " (fast, then plain)";
            }
        }
    EXPECT_EQ(0, mismatches);
}

std::vector<unsigned> everyAlpha8() {
    std::vector<unsigned> alphas(256);
    for (unsigned a = 0; a < 256; ++a) alphas[a] = a;
    return alphas;
}
unsigned colour8(Xorshift& h) { return h.next() & 0xFFu; }

TEST(IntegerComposite, MatchesPlainAtEveryAlphaAndOpacityIn8Bits) {
    expectMatchesPlain<PF_Pixel>(compositeRowInteger, everyAlpha8(), colour8);
}

// Each lane width the processor runs.
class LaneComposite : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam() && !lanes::wideLanesRun()) GTEST_SKIP() << "no wide lanes on this processor";
    }
    static RowFunction<PF_Pixel> row() {
        return GetParam() ? RowFunction<PF_Pixel>{compositeRowWideLanes} : RowFunction<PF_Pixel>{compositeRowNarrowLanes};
    }
};

// Rows of 256 pixels leave no partial block; the pixel counts of the rows below do.
TEST_P(LaneComposite, MatchesPlainAtEveryAlphaAndOpacityIn8Bits) {
    expectMatchesPlain<PF_Pixel>(row(), everyAlpha8(), colour8);
}

TEST_P(LaneComposite, MatchesPlainOnRowsEndingInPartialBlocks) {
    std::vector<unsigned> alphas = {0, 1, 127, 128, 254, 255, 0, 3, 200};
    for (std::size_t n = alphas.size(); n > 0; --n) {
        alphas.resize(n);
        expectMatchesPlain<PF_Pixel>(row(), alphas, colour8);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, LaneComposite, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Wide" : "Narrow"; });

std::vector<unsigned> denseAlphas16() {
    // Both ends, half and quarter white, values past white, and a spread between.
    std::vector<unsigned> alphas;
    for (unsigned a = 0; a <= 16; ++a) alphas.push_back(a);
    for (unsigned centre : {128u, 256u, 8192u, 16384u, 24576u, 32767u})
        for (unsigned a = centre - 1; a <= centre + 1; ++a) alphas.push_back(a);
    for (unsigned a : {32768u, 32769u, 40000u, 65535u}) alphas.push_back(a);
    Xorshift spread{0x9E3779B9u};
    while (alphas.size() < 160) alphas.push_back(1 + spread.next() % PF_MAX_CHAN16);
    return alphas;
}
// Colours mostly in range; one in sixteen past white.
unsigned colour16(Xorshift& h) {
    const std::uint32_t v = h.next();
    return (v >> 28) == 0 ? (v & 0xFFFFu) : v % (PF_MAX_CHAN16 + 1);
}

TEST(IntegerComposite, MatchesPlainOverDenseAlphasIn16Bits) {
    expectMatchesPlain<PF_Pixel16>(compositeRowInteger, denseAlphas16(), colour16);
}

TEST(LaneComposite16, MatchesPlainOverDenseAlphas) {
    if (!lanes::wideLanesRun()) GTEST_SKIP() << "no wide lanes on this processor";
    expectMatchesPlain<PF_Pixel16>(compositeRowWideLanes, denseAlphas16(), colour16);
    // Rows that end in partial blocks.
    std::vector<unsigned> alphas = {0, 1, 16384, 32768, 40000, 3, 32767};
    for (; !alphas.empty(); alphas.pop_back()) expectMatchesPlain<PF_Pixel16>(compositeRowWideLanes, alphas, colour16);
}

}  // namespace
}  // namespace emulator::testing
