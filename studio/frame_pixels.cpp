#include "studio/frame_pixels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/usable_cpus.h"
#include "frames/band_threads.h"

// Pixels and headers are written as the machine's 32-bit words, which are the
// little-endian words the page reads only on a little-endian machine.
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the studio's frame encoding writes words in the machine's order and needs a little-endian machine"
#endif

namespace studio {

namespace {

using Word = std::uint32_t;  // one pixel's RGBA bytes, or a header

constexpr Word runFlag = 0x80000000u;
// A shorter run travels as it is: a header and its pixel cost as much as two pixels.
constexpr std::size_t shortestRun = 3;

Word rgba(unsigned r, unsigned g, unsigned b, unsigned a) { return r | g << 8 | b << 16 | a << 24; }

unsigned from16(A_u_short v) { return (std::min<unsigned>(v, PF_MAX_CHAN16) * 255u + PF_HALF_CHAN16) / PF_MAX_CHAN16; }

unsigned fromFloat(float v) {
    if (!(v > 0)) return 0;
    return static_cast<unsigned>(std::lround(std::min(v, 1.0f) * 255.0f));
}

void rgbaRow(const PF_Pixel16* row, int width, Word* out) {
    for (int x = 0; x < width; ++x)
        out[x] = rgba(from16(row[x].red), from16(row[x].green), from16(row[x].blue), from16(row[x].alpha));
}

void rgbaRow(const PF_PixelFloat* row, int width, Word* out) {
    for (int x = 0; x < width; ++x)
        out[x] = rgba(fromFloat(row[x].red), fromFloat(row[x].green), fromFloat(row[x].blue), fromFloat(row[x].alpha));
}

// An 8-bit pixel's ARGB bytes read as a word are its RGBA word rotated by a byte.
Word fromArgbWord(Word argb) { return argb >> 8 | argb << 24; }
Word asIs(Word rgba) { return rgba; }

// A row's pixels as 32-bit words, read without assuming what type stored them.
struct Row {
    const unsigned char* bytes;
    std::size_t count;
    Word operator[](std::size_t i) const {
        Word w;
        std::memcpy(&w, bytes + i * sizeof(Word), sizeof w);
        return w;
    }
    std::uint64_t pairAt(std::size_t i) const {
        std::uint64_t two;
        std::memcpy(&two, bytes + i * sizeof(Word), sizeof two);
        return two;
    }
};

// Pixels that are equal as words are equal in RGBA, so runs are found in the
// row as it is and only what is sent is converted.
template <Word (*toRgba)(Word)>
Word* literal(const Row& pixels, std::size_t from, std::size_t to, Word* out) {
    if (to == from) return out;
    *out++ = static_cast<Word>(to - from);
    for (std::size_t i = from; i < to; ++i) *out++ = toRgba(pixels[i]);
    return out;
}

// The end of the run of pixels equal to pixels[from], two at a time while it lasts.
std::size_t runEnd(const Row& pixels, std::size_t from) {
    const Word first = pixels[from];
    const std::uint64_t pair = static_cast<std::uint64_t>(first) << 32 | first;
    std::size_t end = from + 1;
    while (end + 2 <= pixels.count && pixels.pairAt(end) == pair) end += 2;
    while (end < pixels.count && pixels[end] == first) ++end;
    return end;
}

// Writes one row's runs and literals at `out`, at most two words a pixel; returns the end.
template <Word (*toRgba)(Word)>
Word* encodeRow(const Row& pixels, Word* out) {
    std::size_t literalStart = 0;
    for (std::size_t i = 0; i < pixels.count;) {
        const std::size_t end = runEnd(pixels, i);
        if (end - i >= shortestRun) {
            out = literal<toRgba>(pixels, literalStart, i, out);
            *out++ = runFlag | static_cast<Word>(end - i);
            *out++ = toRgba(pixels[i]);
            literalStart = end;
        }
        i = end;
    }
    return literal<toRgba>(pixels, literalStart, pixels.count, out);
}

// Rows [first, last) at `out`, returning the end; `scratch` holds a row.
template <typename Source>
using RowsEncoder = Word* (*)(const Source&, int first, int last, Word* scratch, Word* out);

Word* encodeRows8(const emulator::OwnedWorld& world, int first, int last, Word*, Word* out) {
    static_assert(sizeof(PF_Pixel) == sizeof(Word));
    const auto width = static_cast<std::size_t>(world.width());
    for (int y = first; y < last; ++y)
        out = encodeRow<fromArgbWord>(Row{reinterpret_cast<const unsigned char*>(world.row<PF_Pixel>(y)), width}, out);
    return out;
}

template <typename Pixel>
Word* encodeRowsDeep(const emulator::OwnedWorld& world, int first, int last, Word* scratch, Word* out) {
    const Row row{reinterpret_cast<const unsigned char*>(scratch), static_cast<std::size_t>(world.width())};
    for (int y = first; y < last; ++y) {
        rgbaRow(world.row<Pixel>(y), world.width(), scratch);
        out = encodeRow<asIs>(row, out);
    }
    return out;
}

// A frame file of raw rows, as the workers write a clip's frames.
struct RawRows {
    const unsigned char* bytes;
    int width;
    int height;
    std::size_t rowBytes() const { return static_cast<std::size_t>(width) * (sixteenBit ? 8 : 4); }
    bool sixteenBit;
};

Word* encodeRawRows8(const RawRows& raw, int first, int last, Word*, Word* out) {
    for (int y = first; y < last; ++y)
        out = encodeRow<asIs>(Row{raw.bytes + raw.rowBytes() * y, static_cast<std::size_t>(raw.width)}, out);
    return out;
}

// A raw 16-bit channel is the host's 0-32768 widened to 0-65535 and rounded,
// which loses nothing: narrowed back, it rounds to 8 bits as a world's does.
unsigned fromRaw16(const unsigned char* bigEndian) {
    const unsigned wide = static_cast<unsigned>(bigEndian[0]) << 8 | bigEndian[1];
    return from16(static_cast<A_u_short>((wide * PF_MAX_CHAN16 + 32767u) / 65535u));
}

Word* encodeRawRows16(const RawRows& raw, int first, int last, Word* scratch, Word* out) {
    const Row row{reinterpret_cast<const unsigned char*>(scratch), static_cast<std::size_t>(raw.width)};
    for (int y = first; y < last; ++y) {
        const unsigned char* in = raw.bytes + raw.rowBytes() * y;
        for (int x = 0; x < raw.width; ++x, in += 8)
            scratch[x] = rgba(fromRaw16(in), fromRaw16(in + 2), fromRaw16(in + 4), fromRaw16(in + 6));
        out = encodeRow<asIs>(row, out);
    }
    return out;
}

// Four threads bring a 1920 x 1080 frame to about a millisecond; small bands,
// taken in turn, keep them evenly busy. They are the process's band threads,
// kept from frame to frame, so a frame starts none.
constexpr int mostThreads = 4;
constexpr int bandRows = 32;

// Bands of rows encoded side by side, each into its own share of room for the
// worst case (two words a pixel). The room is left unwritten beyond what the
// words need, so only the pages they reach are touched.
template <typename Source>
std::string inBands(const Source& source, int frameWidth, int height, RowsEncoder<Source> encodeRows) {
    const auto width = static_cast<std::size_t>(frameWidth);
    const int bands = std::max(1, (height + bandRows - 1) / bandRows);
    const std::unique_ptr<Word[]> room(new Word[std::max<std::size_t>(2 * width * height, 1)]);
    std::vector<Word*> ends(bands);
    auto start = [&](int b) { return room.get() + 2 * width * static_cast<std::size_t>(b) * bandRows; };
    std::atomic<bool> outOfMemory{false};
    frames::forEachBand(std::min(mostThreads, emulator::usableCpus()), static_cast<std::size_t>(bands),
                        [&](std::size_t i) {
                            const int b = static_cast<int>(i);
                            try {
                                thread_local std::vector<Word> scratch;  // a row of converted pixels
                                scratch.resize(width);
                                ends[b] = encodeRows(source, b * bandRows, std::min(height, (b + 1) * bandRows),
                                                     scratch.data(), start(b));
                            } catch (const std::bad_alloc&) {
                                outOfMemory = true;
                            }
                        });
    if (outOfMemory) throw std::bad_alloc();

    std::size_t words = 0;
    for (int b = 0; b < bands; ++b) words += static_cast<std::size_t>(ends[b] - start(b));
    std::string out;
    out.reserve(words * sizeof(Word));
    for (int b = 0; b < bands; ++b)
        out.append(reinterpret_cast<const char*>(start(b)), static_cast<std::size_t>(ends[b] - start(b)) * sizeof(Word));
    return out;
}

}  // namespace

std::string encodedFrame(const emulator::OwnedWorld& world) {
    const int w = world.width(), h = world.height();
    switch (world.format()) {
        case PF_PixelFormat_ARGB64: return inBands(world, w, h, encodeRowsDeep<PF_Pixel16>);
        case PF_PixelFormat_ARGB128: return inBands(world, w, h, encodeRowsDeep<PF_PixelFloat>);
        default: return inBands(world, w, h, encodeRows8);
    }
}

std::string encodedRawFrame(const std::string& raw, int width, int height, bool sixteenBit) {
    const RawRows rows{reinterpret_cast<const unsigned char*>(raw.data()), width, height, sixteenBit};
    if (raw.size() != rows.rowBytes() * static_cast<std::size_t>(height))
        throw std::length_error("a raw frame of " + std::to_string(raw.size()) + " bytes is not " +
                                std::to_string(width) + " x " + std::to_string(height) + " pixels");
    return inBands(rows, width, height, sixteenBit ? encodeRawRows16 : encodeRawRows8);
}

}  // namespace studio
