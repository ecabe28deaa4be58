#include "frames/deflate_join.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace frames {
namespace {

[[noreturn]] void invalid() { throw std::runtime_error("compression failed: not a valid deflate stream"); }

// Bits in deflate's order: from each byte's lowest bit up.
class BitReader {
public:
    BitReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    // At least 57 bits from the position on; zeros past the end.
    std::uint64_t peek() const {
        const std::size_t byte = position_ >> 3;
        std::uint64_t v = 0;
        if (byte + 8 <= size_)
            std::memcpy(&v, data_ + byte, 8);
        else if (byte < size_)
            std::memcpy(&v, data_ + byte, size_ - byte);
        return v >> (position_ & 7);
    }
    std::uint32_t take(int n) {
        const auto v = static_cast<std::uint32_t>(peek() & ((std::uint64_t{1} << n) - 1));
        skip(n);
        return v;
    }
    void skip(std::size_t n) {
        position_ += n;
        if (position_ > size_ * 8) invalid();
    }
    void alignToByte() { skip((8 - (position_ & 7)) & 7); }
    std::size_t position() const { return position_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

constexpr int maxCodeBits = 15;

// A canonical Huffman code as one lookup table over its longest code's bits:
// each entry the symbol and its code's length (0: no code there).
class HuffmanTable {
public:
    void build(const std::uint8_t* lengths, int count) {
        int lengthCount[maxCodeBits + 1] = {};
        bits_ = 0;
        for (int s = 0; s < count; ++s) {
            ++lengthCount[lengths[s]];
            if (lengths[s] > bits_) bits_ = lengths[s];
        }
        // No code at all is allowed for distances (a block of literals): any decode fails.
        lengthCount[0] = 0;
        int nextCode[maxCodeBits + 2] = {};
        for (int b = 1, code = 0; b <= maxCodeBits; ++b) {
            code = (code + lengthCount[b - 1]) << 1;
            nextCode[b] = code;
        }
        entries_.assign(std::size_t{1} << bits_, 0);
        for (int s = 0; s < count; ++s) {
            const int length = lengths[s];
            if (length == 0) continue;
            const int code = nextCode[length]++;
            if (code >= (1 << length)) invalid();  // more codes than the lengths allow
            // The code is read first bit first, so the table is indexed by its bits reversed.
            unsigned reversed = 0;
            for (int b = 0; b < length; ++b) reversed |= ((code >> b) & 1u) << (length - 1 - b);
            for (std::size_t i = reversed; i < entries_.size(); i += std::size_t{1} << length)
                entries_[i] = static_cast<std::uint32_t>(s << 4 | length);
        }
    }
    int decode(BitReader& in) const {
        const std::uint32_t e = entries_[in.peek() & ((1u << bits_) - 1)];
        if ((e & 15) == 0) invalid();
        in.skip(e & 15);
        return static_cast<int>(e >> 4);
    }

private:
    std::vector<std::uint32_t> entries_;
    int bits_ = 0;
};

constexpr int lengthExtraBits(int symbol) { return symbol < 265 || symbol == 285 ? 0 : (symbol - 261) / 4; }
constexpr int distanceExtraBits(int symbol) { return symbol < 4 ? 0 : (symbol - 2) / 2; }

void readDynamicCodes(BitReader& in, HuffmanTable& literals, HuffmanTable& distances) {
    const int literalCount = static_cast<int>(in.take(5)) + 257, distanceCount = static_cast<int>(in.take(5)) + 1,
              lengthCodeCount = static_cast<int>(in.take(4)) + 4;
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::uint8_t codeLengths[19] = {};
    for (int i = 0; i < lengthCodeCount; ++i) codeLengths[order[i]] = static_cast<std::uint8_t>(in.take(3));
    HuffmanTable lengthCodes;
    lengthCodes.build(codeLengths, 19);
    std::uint8_t lengths[286 + 30] = {};
    for (int i = 0; i < literalCount + distanceCount;) {
        const int symbol = lengthCodes.decode(in);
        int repeat = 1;
        std::uint8_t value = static_cast<std::uint8_t>(symbol);
        if (symbol == 16) {
            if (i == 0) invalid();
            value = lengths[i - 1], repeat = 3 + static_cast<int>(in.take(2));
        } else if (symbol == 17) {
            value = 0, repeat = 3 + static_cast<int>(in.take(3));
        } else if (symbol == 18) {
            value = 0, repeat = 11 + static_cast<int>(in.take(7));
        }
        if (i + repeat > literalCount + distanceCount) invalid();
        while (repeat--) lengths[i++] = value;
    }
    literals.build(lengths, literalCount);
    distances.build(lengths + literalCount, distanceCount);
}

void fixedCodes(HuffmanTable& literals, HuffmanTable& distances) {
    std::uint8_t lengths[288];
    for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    literals.build(lengths, 288);
    std::uint8_t distanceLengths[30];
    std::memset(distanceLengths, 5, sizeof distanceLengths);
    distances.build(distanceLengths, 30);
}

// Reads a Huffman-coded block's symbols up to its end-of-block code; only where it ends matters.
void skipCodedBlock(BitReader& in, const HuffmanTable& literals, const HuffmanTable& distances) {
    for (;;) {
        const int symbol = literals.decode(in);
        if (symbol < 256) continue;
        if (symbol == 256) return;
        if (symbol > 285) invalid();
        in.skip(static_cast<std::size_t>(lengthExtraBits(symbol)));
        const int distance = distances.decode(in);
        if (distance > 29) invalid();
        in.skip(static_cast<std::size_t>(distanceExtraBits(distance)));
    }
}

}  // namespace

void makeJoinable(std::vector<unsigned char>& stream) {
    BitReader in(stream.data(), stream.size());
    HuffmanTable literals, distances;
    std::size_t lastHeader = 0;
    for (bool final = false; !final;) {
        lastHeader = in.position();
        final = in.take(1) != 0;
        switch (in.take(2)) {
            case 0: {
                in.alignToByte();
                const std::uint32_t length = in.take(16), complement = in.take(16);
                if ((length ^ 0xFFFFu) != complement) invalid();
                in.skip(std::size_t{length} * 8);
                break;
            }
            case 1: fixedCodes(literals, distances), skipCodedBlock(in, literals, distances); break;
            case 2: readDynamicCodes(in, literals, distances), skipCodedBlock(in, literals, distances); break;
            default: invalid();
        }
    }
    const std::size_t end = in.position();
    stream[lastHeader >> 3] &= static_cast<unsigned char>(~(1u << (lastHeader & 7)));
    // An empty stored block, not final: three zero bits of header, zeros to the
    // byte boundary, then its length 0 and the length's complement.
    stream.resize((end + 3 + 7) / 8);
    if (end & 7) stream[end >> 3] &= static_cast<unsigned char>((1u << (end & 7)) - 1);
    for (std::size_t byte = (end + 7) / 8; byte < stream.size(); ++byte) stream[byte] = 0;
    stream.insert(stream.end(), {0x00, 0x00, 0xFF, 0xFF});
}

}  // namespace frames
