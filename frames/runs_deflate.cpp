#include "frames/runs_deflate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace frames {
namespace {

constexpr std::size_t lookBacks[] = {4, 8};  // a pixel of 8-bit channels; one of 16-bit ones, or two
constexpr std::size_t minMatch = 4, maxMatch = 258;
constexpr int literalSymbols = 286, distanceSymbols = 30, lengthSymbols = 19, endOfBlock = 256;
constexpr int maxCodeBits = 15, maxLengthCodeBits = 7;
constexpr std::size_t storedBlockMax = 65535;
constexpr bool isLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Match lengths 3..258 as deflate codes them: a symbol from 257 on and extra bits.
struct LengthCodes {
    std::uint8_t code[maxMatch + 1] = {};  // symbol - 257
    std::uint8_t extraBits[29] = {};
    std::uint16_t base[29] = {};
    LengthCodes() {
        static constexpr std::uint16_t bases[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        for (int c = 0; c < 29; ++c) {
            base[c] = bases[c];
            extraBits[c] = static_cast<std::uint8_t>(c < 8 || c == 28 ? 0 : (c - 4) / 4);
            const int end = c == 28 ? static_cast<int>(maxMatch) + 1 : bases[c + 1];
            for (int length = bases[c]; length < end; ++length) code[length] = static_cast<std::uint8_t>(c);
        }
    }
};
const LengthCodes lengthCodes;

struct DistanceCode {
    int symbol, extraBits;
    std::uint32_t extra;
};
DistanceCode distanceCode(std::size_t distance) {
    const std::uint32_t v = static_cast<std::uint32_t>(distance - 1);
    if (v < 4) return {static_cast<int>(v), 0, 0};
    const int top = 31 - __builtin_clz(v);
    return {2 * top + static_cast<int>(v >> (top - 1) & 1), top - 1, v & ((1u << (top - 1)) - 1)};
}

const DistanceCode lookBackCodes[] = {distanceCode(lookBacks[0]), distanceCode(lookBacks[1])};

// Where, among the 5 bytes at `at`, the first match of minMatch bytes 4 or 8
// back starts (5: none does). Reads from 8 bytes before `at` to 8 after it.
std::size_t matchStarts(const unsigned char* at) {
    std::uint64_t here, back4, back8;
    std::memcpy(&here, at, 8);
    std::memcpy(&back4, at - 4, 8);
    std::memcpy(&back8, at - 8, 8);
    // 0x80 in each byte where the two words agree.
    auto same = [](std::uint64_t a, std::uint64_t b) {
        constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
        const std::uint64_t t = a ^ b;
        return ~(((t & low7) + low7) | t | low7);
    };
    auto runsOf4 = [](std::uint64_t m) { return m & m >> 8 & m >> 16 & m >> 24; };
    const std::uint64_t starts = (runsOf4(same(here, back4)) | runsOf4(same(here, back8))) & 0x8080808080ull;
    return starts ? static_cast<std::size_t>(__builtin_ctzll(starts) >> 3) : 5;
}

std::size_t matchLength(const unsigned char* a, const unsigned char* b, std::size_t limit) {
    std::size_t n = 0;
    if constexpr (isLittleEndian) {
        for (; n + 8 <= limit; n += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a + n, 8);
            std::memcpy(&y, b + n, 8);
            if (x != y) return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y) >> 3);
        }
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// Lengths of a complete prefix code for the symbols of nonzero frequency, none
// longer than maxBits. At least two symbols get a code (a lone one is paired
// with the first unused), as inflaters want a complete code. Ties go to the
// lower symbol, so equal frequencies always give equal lengths.
void codeLengths(const std::uint32_t* freq, int count, int maxBits, std::uint8_t* lengths) {
    std::fill(lengths, lengths + count, std::uint8_t{0});
    std::vector<int> used;
    for (int s = 0; s < count; ++s)
        if (freq[s]) used.push_back(s);
    for (int s = 0; used.size() < 2; ++s)
        if (!freq[s]) used.push_back(s);
    std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return freq[a] < freq[b]; });

    // Huffman's tree by two queues: the sorted leaves, and the joined nodes in the order made.
    const std::size_t leaves = used.size();
    std::vector<std::uint64_t> weight(2 * leaves - 1);
    std::vector<std::size_t> left(2 * leaves - 1), right(2 * leaves - 1);
    for (std::size_t i = 0; i < leaves; ++i) weight[i] = freq[used[i]];
    std::size_t nextLeaf = 0, nextJoined = leaves;
    auto smallest = [&](std::size_t made) {
        if (nextLeaf < leaves && (nextJoined >= made || weight[nextLeaf] <= weight[nextJoined])) return nextLeaf++;
        return nextJoined++;
    };
    for (std::size_t made = leaves; made < 2 * leaves - 1; ++made) {
        left[made] = smallest(made);
        right[made] = smallest(made);
        weight[made] = weight[left[made]] + weight[right[made]];
    }
    std::vector<int> depth(2 * leaves - 1, 0);
    for (std::size_t node = 2 * leaves - 2; node >= leaves; --node)
        depth[left[node]] = depth[right[node]] = depth[node] + 1;

    // Too deep: clamp, then lengthen the rarest of the longest codes that can
    // still grow until the lengths fit a code; then shorten the most frequent
    // of the longest until the code is complete.
    const std::uint32_t full = 1u << maxBits;
    std::uint32_t kraft = 0;
    for (std::size_t i = 0; i < leaves; ++i) {
        depth[i] = std::min(depth[i], maxBits);
        kraft += 1u << (maxBits - depth[i]);
    }
    while (kraft > full) {
        std::size_t pick = leaves;
        for (std::size_t i = 0; i < leaves; ++i)
            if (depth[i] < maxBits && (pick == leaves || depth[i] > depth[pick])) pick = i;
        kraft -= 1u << (maxBits - depth[pick] - 1);
        ++depth[pick];
    }
    while (kraft < full) {
        std::size_t pick = leaves;
        for (std::size_t i = leaves; i-- > 0;)
            if (depth[i] > 1 && (1u << (maxBits - depth[i])) <= full - kraft && (pick == leaves || depth[i] > depth[pick]))
                pick = i;
        kraft += 1u << (maxBits - depth[pick]);
        --depth[pick];
    }
    for (std::size_t i = 0; i < leaves; ++i) lengths[used[i]] = static_cast<std::uint8_t>(depth[i]);
}

// Canonical codes for the lengths, their bits reversed: deflate sends a code's first bit first.
void canonicalCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
    int lengthCount[maxCodeBits + 1] = {};
    for (int s = 0; s < count; ++s)
        if (lengths[s]) ++lengthCount[lengths[s]];
    int next[maxCodeBits + 1] = {};
    for (int bits = 1, code = 0; bits <= maxCodeBits; ++bits) next[bits] = code = (code + lengthCount[bits - 1]) << 1;
    for (int s = 0; s < count; ++s) {
        codes[s] = 0;
        if (!lengths[s]) continue;
        const unsigned code = static_cast<unsigned>(next[lengths[s]]++);
        unsigned reversed = 0;
        for (int b = 0; b < lengths[s]; ++b) reversed |= (code >> b & 1u) << (lengths[s] - 1 - b);
        codes[s] = static_cast<std::uint16_t>(reversed);
    }
}

// Writes into room made beforehand (`reserve`), a 32-bit word at a time.
class BitWriter {
public:
    explicit BitWriter(std::vector<unsigned char>& out) : out_(out) {}
    ~BitWriter() { out_.resize(at_); }
    void reserve(std::size_t bytes) { out_.resize(at_ + bytes + 8); }
    void put(std::uint32_t value, int count) {
        bits_ |= std::uint64_t{value} << count_;
        count_ += count;
        if (count_ >= 32) {
            const auto word = static_cast<std::uint32_t>(bits_);
            for (int b = 0; b < 4; ++b) out_[at_ + b] = static_cast<unsigned char>(word >> 8 * b);
            at_ += 4;
            bits_ >>= 32;
            count_ -= 32;
        }
    }
    void alignToByte() {
        for (; count_ > 0; count_ -= 8, bits_ >>= 8) out_[at_++] = static_cast<unsigned char>(bits_);
        bits_ = 0;
        count_ = 0;
    }
    // Bytes as they are, after alignToByte.
    void copy(const unsigned char* data, std::size_t size) {
        if (size == 0) return;  // an empty band's data may be no pointer at all
        std::memcpy(out_.data() + at_, data, size);
        at_ += size;
    }

private:
    std::vector<unsigned char>& out_;
    std::size_t at_ = 0;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

// A token: a literal byte, or a match's length << 16 | which of lookBacks it reaches.
constexpr std::uint32_t matchToken(std::size_t length, std::size_t lookBack) {
    return static_cast<std::uint32_t>(length << 16 | lookBack);
}

// The code lengths of both alphabets, run-length coded as the block header carries them.
struct Header {
    int literalCount = 0, distanceCount = 0, lengthCodeCount = 0;
    std::vector<std::uint8_t> symbols, extras;  // a length-code symbol and its extra bits' value
    std::uint8_t lengthLengths[lengthSymbols] = {};
    std::uint16_t lengthCodes[lengthSymbols] = {};
    std::size_t bits = 0;
};

constexpr int lengthOrder[lengthSymbols] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
constexpr int lengthExtraBits(int symbol) { return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0; }

Header headerOf(const std::uint8_t* literalLengths, const std::uint8_t* distanceLengths) {
    Header h;
    h.literalCount = literalSymbols;
    while (h.literalCount > 257 && !literalLengths[h.literalCount - 1]) --h.literalCount;
    h.distanceCount = distanceSymbols;
    while (h.distanceCount > 1 && !distanceLengths[h.distanceCount - 1]) --h.distanceCount;
    std::vector<std::uint8_t> all(literalLengths, literalLengths + h.literalCount);
    all.insert(all.end(), distanceLengths, distanceLengths + h.distanceCount);
    auto emit = [&](int symbol, int extra) {
        h.symbols.push_back(static_cast<std::uint8_t>(symbol));
        h.extras.push_back(static_cast<std::uint8_t>(extra));
    };
    for (std::size_t i = 0; i < all.size();) {
        const std::uint8_t v = all[i];
        std::size_t run = 1;
        while (i + run < all.size() && all[i + run] == v) ++run;
        i += run;
        if (v == 0) {
            for (; run >= 11; run -= std::min<std::size_t>(run, 138)) emit(18, static_cast<int>(std::min<std::size_t>(run, 138) - 11));
            if (run >= 3) emit(17, static_cast<int>(run - 3)), run = 0;
        } else {
            emit(v, 0), --run;
            for (; run >= 3; run -= std::min<std::size_t>(run, 6)) emit(16, static_cast<int>(std::min<std::size_t>(run, 6) - 3));
        }
        for (; run > 0; --run) emit(v, 0);
    }
    std::uint32_t freq[lengthSymbols] = {};
    for (std::uint8_t s : h.symbols) ++freq[s];
    codeLengths(freq, lengthSymbols, maxLengthCodeBits, h.lengthLengths);
    canonicalCodes(h.lengthLengths, lengthSymbols, h.lengthCodes);
    h.lengthCodeCount = lengthSymbols;
    while (h.lengthCodeCount > 4 && !h.lengthLengths[lengthOrder[h.lengthCodeCount - 1]]) --h.lengthCodeCount;
    h.bits = 3 + 5 + 5 + 4 + 3 * static_cast<std::size_t>(h.lengthCodeCount);
    for (std::uint8_t s : h.symbols) h.bits += h.lengthLengths[s] + static_cast<std::size_t>(lengthExtraBits(s));
    return h;
}

void writeStored(const unsigned char* data, std::size_t size, bool final, std::vector<unsigned char>& out) {
    BitWriter bits(out);
    bits.reserve(size + 5 * (size / storedBlockMax + 1));
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(storedBlockMax, size - at);
        const bool last = at + n == size;
        bits.put(last && final ? 1 : 0, 3);
        bits.alignToByte();
        for (std::uint32_t v : {static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(~n & 0xFFFF)}) bits.put(v, 16);
        bits.copy(data + at, n);
        at += n;
    } while (at < size);
}

// One block of the band's own Huffman codes: the header, the tokens, the end of the block.
void writeCodedBlock(const Header& header, const std::vector<std::uint32_t>& tokens, const std::uint8_t* literalLengths,
                     const std::uint8_t* distanceLengths, bool final, std::size_t room, std::vector<unsigned char>& out) {
    std::uint16_t literalCodes[literalSymbols], distanceCodes[distanceSymbols];
    canonicalCodes(literalLengths, literalSymbols, literalCodes);
    canonicalCodes(distanceLengths, distanceSymbols, distanceCodes);
    BitWriter bits(out);
    bits.reserve(room);
    bits.put(final ? 1 : 0, 1);
    bits.put(2, 2);  // Huffman codes of the block's own
    bits.put(static_cast<std::uint32_t>(header.literalCount - 257), 5);
    bits.put(static_cast<std::uint32_t>(header.distanceCount - 1), 5);
    bits.put(static_cast<std::uint32_t>(header.lengthCodeCount - 4), 4);
    for (int i = 0; i < header.lengthCodeCount; ++i) bits.put(header.lengthLengths[lengthOrder[i]], 3);
    for (std::size_t i = 0; i < header.symbols.size(); ++i) {
        const int s = header.symbols[i];
        bits.put(header.lengthCodes[s], header.lengthLengths[s]);
        if (lengthExtraBits(s)) bits.put(header.extras[i], lengthExtraBits(s));
    }
    // Each token's bits worked out once: a literal's code, a match's length
    // code with its extra bits, a look-back's distance code with its extra bit.
    struct Bits {
        std::uint32_t value;
        int count;
    };
    Bits literals[256], lengths[maxMatch + 1], backs[std::size(lookBacks)];
    for (int c = 0; c < 256; ++c) literals[c] = {literalCodes[c], literalLengths[c]};
    for (std::size_t length = minMatch; length <= maxMatch; ++length) {
        const int c = lengthCodes.code[length], s = 257 + c;
        lengths[length] = {literalCodes[s] | static_cast<std::uint32_t>(length - lengthCodes.base[c]) << literalLengths[s],
                           literalLengths[s] + lengthCodes.extraBits[c]};
    }
    for (std::size_t b = 0; b < std::size(lookBacks); ++b) {
        const DistanceCode& d = lookBackCodes[b];
        backs[b] = {distanceCodes[d.symbol] | d.extra << distanceLengths[d.symbol], distanceLengths[d.symbol] + d.extraBits};
    }
    for (std::uint32_t t : tokens) {
        if (t < 256) {
            bits.put(literals[t].value, literals[t].count);
            continue;
        }
        bits.put(lengths[t >> 16].value, lengths[t >> 16].count);
        bits.put(backs[t & 0xFFFF].value, backs[t & 0xFFFF].count);
    }
    bits.put(literalCodes[endOfBlock], literalLengths[endOfBlock]);
    if (!final) {
        // An empty stored block: the stream ends on a byte boundary, as a full flush leaves it.
        bits.put(0, 3);
        bits.alignToByte();
        bits.put(0x0000, 16);
        bits.put(0xFFFF, 16);
    }
    bits.alignToByte();
}

}  // namespace

std::vector<unsigned char> deflateRuns(const unsigned char* data, std::size_t size, bool final) {
    // The band threads keep their tokens from band to band; each call writes them anew.
    thread_local std::vector<std::uint32_t> tokens;
    tokens.clear();
    tokens.reserve(size);
    std::uint32_t literalFreq[literalSymbols] = {}, distanceFreq[distanceSymbols] = {};
    auto literal = [&](unsigned char c) {
        tokens.push_back(c);
        ++literalFreq[c];
    };
    for (std::size_t i = 0; i < size;) {
        if constexpr (isLittleEndian) {
            // Literals, up to 5 at a time, where no match can start in them.
            if (i >= 8 && i + 8 <= size) {
                const std::size_t start = matchStarts(data + i);
                for (std::size_t k = 0; k < start; ++k) literal(data[i + k]);
                i += start;
                if (start == 5) continue;
            }
        }
        const std::size_t limit = std::min(maxMatch, size - i);
        std::size_t best = 0, bestBack = 0;
        if (limit >= minMatch) {
            std::uint32_t here;
            std::memcpy(&here, data + i, 4);
            for (std::size_t b = 0; b < std::size(lookBacks); ++b) {
                const std::size_t d = lookBacks[b];
                if (d > i || best == limit) break;
                std::uint32_t back;
                std::memcpy(&back, data + i - d, 4);
                if (back != here) continue;
                const std::size_t length =
                    minMatch + matchLength(data + i + minMatch, data + i - d + minMatch, limit - minMatch);
                if (length > best) best = length, bestBack = b;
            }
        }
        if (best >= minMatch) {
            tokens.push_back(matchToken(best, bestBack));
            ++literalFreq[257 + lengthCodes.code[best]];
            ++distanceFreq[lookBackCodes[bestBack].symbol];
            i += best;
        } else {
            literal(data[i]);
            ++i;
        }
    }
    literalFreq[endOfBlock] = 1;

    std::uint8_t literalLengths[literalSymbols], distanceLengths[distanceSymbols];
    codeLengths(literalFreq, literalSymbols, maxCodeBits, literalLengths);
    codeLengths(distanceFreq, distanceSymbols, maxCodeBits, distanceLengths);
    const Header header = headerOf(literalLengths, distanceLengths);
    std::size_t blockBits = header.bits;
    for (int s = 0; s < literalSymbols; ++s) {
        blockBits += std::size_t{literalFreq[s]} * literalLengths[s];
        if (s > endOfBlock) blockBits += std::size_t{literalFreq[s]} * lengthCodes.extraBits[s - 257];
    }
    for (int s = 0; s < distanceSymbols; ++s)
        blockBits += std::size_t{distanceFreq[s]} * (distanceLengths[s] + static_cast<std::size_t>(s < 4 ? 0 : (s - 2) / 2));
    const std::size_t storedBytes = size + 5 * std::max<std::size_t>(1, (size + storedBlockMax - 1) / storedBlockMax);

    std::vector<unsigned char> out;
    if (blockBits / 8 + 8 >= storedBytes) {
        writeStored(data, size, final, out);
        return out;
    }
    writeCodedBlock(header, tokens, literalLengths, distanceLengths, final, blockBits / 8 + 16, out);
    return out;
}

}  // namespace frames
