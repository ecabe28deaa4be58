// The converters the host is given against the plain ones, byte for byte: every
// (alpha, colour) pair including colours above their alpha, blocks that are
// empty, opaque or mixed, long empty runs, widths that end in a partial block,
// and worlds that held noise before.
#include <gtest/gtest.h>

#include <cstring>

#include "drawing_support.h"
#include "raster/row_converters.h"
#include "simd/lanes.h"
#include "support/row_converters_plain.h"
#include "support/xorshift.h"

namespace effect::testing {
namespace {

struct ConverterPair {
    const char* name;
    AEGP_IterateGenericCallback lanes, plain;
    size_t pixelSize;
};

const ConverterPair pairs[] = {
    {"Depth8Narrow", cairoCopy8Narrow, cairoCopy8Plain, sizeof(PF_Pixel)},
    {"Depth8Wide", cairoCopy8Wide, cairoCopy8Plain, sizeof(PF_Pixel)},
    {"Depth16Narrow", cairoCopy16Narrow, cairoCopy16Plain, sizeof(PF_Pixel16)},
    {"Depth16Wide", cairoCopy16Wide, cairoCopy16Plain, sizeof(PF_Pixel16)},
    {"Depth32", cairoCopy32, cairoCopy32Plain, sizeof(PF_PixelFloat)},
};

// Surface words, one row of `width` each, and the world bytes they go over.
struct Frame {
    int width, height;
    std::vector<uint32_t> words;
};

// Converts the frame with both converters over the same noisy world and
// reports the first pixels that differ.
void expectSameBytes(const ConverterPair& pair, const Frame& frame, uint32_t seed) {
    Canvas canvas(frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) setSurfacePixel(canvas.surface, x, y, frame.words[y * frame.width + x]);
    cairo_surface_flush(canvas.surface);
    const int rowbytes = static_cast<int>(frame.width * pair.pixelSize) + 8;
    std::vector<unsigned char> noise(static_cast<size_t>(rowbytes) * frame.height);
    Xorshift hash{seed};
    for (auto& byte : noise) byte = static_cast<unsigned char>(hash.next());
    std::vector<unsigned char> lanesBytes = noise, plainBytes = noise;
    auto run = [&](AEGP_IterateGenericCallback converter, std::vector<unsigned char>& bytes) {
        PF_EffectWorld world{};
        world.data = reinterpret_cast<PF_PixelPtr>(bytes.data());
        world.rowbytes = rowbytes;
        world.width = frame.width;
        world.height = frame.height;
        cairoCopyInfo info{&world, cairo_image_surface_get_data(canvas.surface),
                           cairo_image_surface_get_stride(canvas.surface)};
        for (A_long y = 0; y < frame.height; ++y) ASSERT_EQ(converter(&info, 0, y, frame.height), 0);
    };
    run(pair.lanes, lanesBytes);
    run(pair.plain, plainBytes);
    int mismatches = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const size_t at = static_cast<size_t>(y) * rowbytes + x * pair.pixelSize;
            if (std::memcmp(&lanesBytes[at], &plainBytes[at], pair.pixelSize) != 0 && ++mismatches <= 5)
                ADD_FAILURE() << pair.name << ": pixel (" << x << ", " << y << ") from surface word " << std::hex
                              << frame.words[y * frame.width + x] << " differs";
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(lanesBytes == plainBytes) << pair.name << ": bytes outside the pixels were written";
}

class LaneConverters : public ::testing::TestWithParam<ConverterPair> {
protected:
    void SetUp() override {
        if ((GetParam().lanes == cairoCopy8Wide || GetParam().lanes == cairoCopy16Wide) && !lanes::wideLanesRun()) GTEST_SKIP() << "no wide lanes on this processor";
    }
};

// Row A holds alpha A with every colour 0-255 in red, its reverse in green and
// a scrambled one in blue: colours above alpha included, which cairo never makes.
TEST_P(LaneConverters, MatchPlainAtEveryAlphaAndColour) {
    Frame frame{256, 256, {}};
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c)
            frame.words.push_back(a << 24 | c << 16 | (255 - c) << 8 | ((c * 97) & 0xFFu));
    expectSameBytes(GetParam(), frame, 0x1234567u);
}

// Runs of empty, opaque and mixed pixels at random lengths, over widths that
// leave every possible partial block at the row's end.
TEST_P(LaneConverters, MatchPlainOverRunsAndPartialBlocks) {
    Xorshift hash{0xC0FFEEu};
    for (int width = 1; width <= 19; ++width) {
        Frame frame{width, 24, {}};
        while (frame.words.size() < static_cast<size_t>(width) * frame.height) {
            const uint32_t kind = hash.next() % 3, run = 1 + hash.next() % 12;
            for (uint32_t i = 0; i < run; ++i) {
                const uint32_t r = hash.next(), a = kind == 0 ? 0 : kind == 1 ? 255 : r >> 24;
                auto c = [a](uint32_t v) { return a == 0 ? 0 : v % (a + 1); };
                frame.words.push_back(a << 24 | c(r & 0xFFu) << 16 | c((r >> 8) & 0xFFu) << 8 | c((r >> 16) & 0xFFu));
            }
        }
        frame.words.resize(static_cast<size_t>(width) * frame.height);
        expectSameBytes(GetParam(), frame, hash.next());
    }
}

// Long empty runs, which the converters pass over a group of blocks at a time,
// broken by single covered pixels at every offset within a group.
TEST_P(LaneConverters, MatchPlainOverLongEmptyRuns) {
    Xorshift hash{0xFACADEu};
    for (int width : {31, 32, 33, 64, 100, 130}) {
        Frame frame{width, 40, {}};
        while (frame.words.size() < static_cast<size_t>(width) * frame.height) {
            const uint32_t run = hash.next() % 80;
            frame.words.insert(frame.words.end(), run, 0u);
            const uint32_t r = hash.next(), a = 1 + (r >> 24) % 255;
            frame.words.push_back(a << 24 | (r & 0xFFu) % (a + 1) << 16 | ((r >> 8) & 0xFFu) % (a + 1) << 8);
        }
        frame.words.resize(static_cast<size_t>(width) * frame.height);
        expectSameBytes(GetParam(), frame, hash.next());
    }
}

INSTANTIATE_TEST_SUITE_P(RowConverters, LaneConverters, ::testing::ValuesIn(pairs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace effect::testing
