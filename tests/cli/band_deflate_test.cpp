// Bands deflated by either engine and joined into one stream: zlib inflates
// the whole to the bands' bytes in order, whichever block types libdeflate
// chose (stored, fixed or dynamic codes), and a damaged stream is refused.
// The runs engine alone: every length code, stored and coded blocks, codes
// that must be cut to 15 bits, and the same bytes for the same input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "frames/band_deflate.h"
#include "frames/deflate_join.h"
#include "frames/runs_deflate.h"

namespace cli::testing {
namespace {

using Bytes = std::vector<unsigned char>;
using frames::BandEngine;

Bytes inflateRaw(const Bytes& stream, std::size_t expected) {
    Bytes out(expected + 64);
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<unsigned char*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    const bool whole = r == Z_STREAM_END && z.avail_in == 0;
    out.resize(z.total_out);
    inflateEnd(&z);
    return whole ? out : Bytes{};
}

Bytes noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes b(size);
    for (unsigned char& c : b) c = static_cast<unsigned char>(random());
    return b;
}

// Rows of a diagram: runs of transparent and opaque pixels, their lengths varying.
Bytes runs(std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = (i / 4 * 2654435761u >> 7) % 5 == 0 ? 0xFF : 0;
    return b;
}

Bytes text(std::size_t size) {
    const std::string words = "vertex handle cap path mask stroke outline glyph band ";
    Bytes b(size);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < size;) {
        const std::size_t at = random() % 9 * 6;
        for (std::size_t k = at; k < words.size() && i < size; ++k) b[i++] = static_cast<unsigned char>(words[k]);
    }
    return b;
}

int firstBlockType(const Bytes& stream) { return stream[0] >> 1 & 3; }

TEST(BandDeflate, JoinedBandsInflateToTheirBytesInOrder) {
    struct Case {
        const char* name;
        Bytes data;
        int blockType;  // of the thorough engine's first block
    };
    const Case cases[] = {
        {"noise, stored", noise(70000, 1), 0},
        {"a short text, fixed codes", text(200), 1},
        {"text, dynamic codes", text(300000), 2},
        {"runs, dynamic codes", runs(200000), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes alone = frames::deflateBand(c.data.data(), c.data.size(), BandEngine::Thorough, false);
        EXPECT_EQ(firstBlockType(alone), c.blockType);
    }
    // Every case as a middle band of each engine, between bands of the other.
    for (const BandEngine middle : {BandEngine::Thorough, BandEngine::Runs}) {
        const BandEngine outer = middle == BandEngine::Runs ? BandEngine::Thorough : BandEngine::Runs;
        Bytes stream, expected;
        auto add = [&](const Bytes& data, BandEngine engine, bool final) {
            const Bytes d = frames::deflateBand(data.data(), data.size(), engine, final);
            stream.insert(stream.end(), d.begin(), d.end());
            expected.insert(expected.end(), data.begin(), data.end());
        };
        add(text(5000), outer, false);
        for (const Case& c : cases) add(c.data, middle, false);
        add(runs(3000), middle, true);
        EXPECT_EQ(inflateRaw(stream, expected.size()), expected)
            << (middle == BandEngine::Runs ? "runs" : "thorough") << " in the middle";
    }
}

// Symbol k about fib(k) times, shuffled: a Huffman tree deeper than deflate's
// 15 bits, which the encoder must flatten into a complete code.
Bytes skewed() {
    Bytes b;
    for (unsigned k = 0, f0 = 1, f1 = 1; k < 24; ++k, f1 += f0, f0 = f1 - f0) b.insert(b.end(), f0, static_cast<unsigned char>(k * 11));
    std::shuffle(b.begin(), b.end(), std::mt19937(3));
    return b;
}

// A run of every length deflate codes, each after a pixel that breaks the one before.
Bytes everyRunLength(std::size_t pixel) {
    Bytes b;
    for (std::size_t length = 1; length <= 300; ++length) {
        for (std::size_t k = 0; k < pixel; ++k) b.push_back(static_cast<unsigned char>(length * 7 + k));
        b.insert(b.end(), length, b[b.size() - pixel]);
    }
    return b;
}

TEST(RunsDeflate, InflatesToItsInputFinalOrNot) {
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"one byte", {0x2A}},
        {"shorter than a match", {1, 2, 3, 1, 2, 3}},
        {"a diagram's rows", runs(256025)},
        {"runs of every length, 8-bit pixels", everyRunLength(4)},
        {"runs of every length, 16-bit pixels", everyRunLength(8)},
        {"noise over several stored blocks", noise(200000, 5)},
        {"codes deeper than 15 bits", skewed()},
        {"text", text(30000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes last = frames::deflateRuns(c.data.data(), c.data.size(), true);
        EXPECT_EQ(inflateRaw(last, c.data.size()), c.data);
        EXPECT_EQ(frames::deflateRuns(c.data.data(), c.data.size(), true), last);
        // Not final: byte-aligned, another stream's blocks may follow.
        Bytes middle = frames::deflateRuns(c.data.data(), c.data.size(), false);
        const Bytes tail = frames::deflateRuns(c.data.data(), std::min<std::size_t>(c.data.size(), 100), true);
        middle.insert(middle.end(), tail.begin(), tail.end());
        Bytes both = c.data;
        both.insert(both.end(), c.data.begin(), c.data.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(c.data.size(), 100)));
        EXPECT_EQ(inflateRaw(middle, both.size()), both);
    }
}

TEST(RunsDeflate, StoresWhatDoesNotCompressAndCodesWhatDoes) {
    const Bytes random = noise(100000, 9), diagram = runs(100000);
    EXPECT_EQ(firstBlockType(frames::deflateRuns(random.data(), random.size(), true)), 0);
    EXPECT_LE(frames::deflateRuns(random.data(), random.size(), true).size(), random.size() + 5 * 2);
    const Bytes coded = frames::deflateRuns(diagram.data(), diagram.size(), true);
    EXPECT_EQ(firstBlockType(coded), 2);
    EXPECT_LT(coded.size() * 8, diagram.size()) << "a diagram's runs take far less than their bytes";
}

TEST(BandDeflate, RefusesToJoinADamagedStream) {
    const Bytes data = text(100000);
    const Bytes whole = frames::deflateBand(data.data(), data.size(), BandEngine::Thorough, true);
    Bytes truncated(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    EXPECT_THROW(frames::makeJoinable(truncated), std::runtime_error);
    Bytes reservedType = whole;
    reservedType[0] |= 6;  // block type 3 is reserved
    EXPECT_THROW(frames::makeJoinable(reservedType), std::runtime_error);
    Bytes badStored{0x00, 0x05, 0x00, 0x00, 0x00};  // a stored block whose length's complement is wrong
    EXPECT_THROW(frames::makeJoinable(badStored), std::runtime_error);
}

}  // namespace
}  // namespace cli::testing
