#include "emulator/worlds/owned_world.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/worlds/frame_passes.h"
#include "emulator/worlds/streaming_stores.h"

namespace emulator {
namespace {

// Padding past every row: rows start 16-byte aligned and never touch.
constexpr int rowAlign = 16;
constexpr int rowSlack = 32;

// A xorshift generator: fast and repeatable, but a state of zero would stay zero for good, so it
// must be seeded with something else.
struct Noise {
    std::uint32_t state;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Valid but non-zero pixel values, so noise never trips a range check yet is
// never mistaken for a cleared world.
// Valid noise for one pixel format: every byte non-zero for 8 bits, every
// channel in 1..32768 for 16 bits, every float within 0.05..0.95.
std::vector<unsigned char> makeNoiseTemplate(PF_PixelFormat format, std::size_t size) {
    std::vector<unsigned char> bytes(size);
    Noise noise{0x9E3779B9u ^ static_cast<std::uint32_t>(format)};
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        std::uint32_t word = noise.next();
        switch (format) {
            case PF_PixelFormat_ARGB64: {
                // The mask gives 0..32767 and the added 1 moves it to 1..32768, so white can occur
                // and zero cannot.
                const std::uint16_t a = static_cast<std::uint16_t>(1 + (word & 0x7FFF));
                const std::uint16_t b = static_cast<std::uint16_t>(1 + ((word >> 16) & 0x7FFF));
                std::memcpy(&bytes[i], &a, 2);
                std::memcpy(&bytes[i + 2], &b, 2);
                continue;
            }
            case PF_PixelFormat_ARGB128: {
                const float f = 0.05f + static_cast<float>(word & 1023) * (0.9f / 1023);
                std::memcpy(&bytes[i], &f, 4);
                continue;
            }
            default:
                // Setting the lowest bit of each of the four bytes makes each one odd, hence
                // non-zero.
                word |= 0x01010101u;
                std::memcpy(&bytes[i], &word, 4);
        }
    }
    return bytes;
}

// Noise is copied from a template at shifting offsets: as noisy as fresh noise to
// the effect and to a compressor, at the speed of a copy.
void fillNoise(OwnedWorld& owned, unsigned char* storage, std::size_t bytes) {
    // Templates are two blocks long: a copy starts below one block and takes at most one block, so
    // it cannot run past the end.
    constexpr std::size_t block = 64 * 1024;
    // Built once, on the first call, and read-only afterwards, so threads can share them.
    static const std::vector<unsigned char> templates[] = {
        makeNoiseTemplate(PF_PixelFormat_ARGB32, 2 * block), makeNoiseTemplate(PF_PixelFormat_ARGB64, 2 * block),
        makeNoiseTemplate(PF_PixelFormat_ARGB128, 2 * block)};
    const std::vector<unsigned char>& noise = owned.format() == PF_PixelFormat_ARGB64    ? templates[1]
                                              : owned.format() == PF_PixelFormat_ARGB128 ? templates[2]
                                                                                         : templates[0];
    // The starting offset comes from the size alone, so two worlds of the same size and format get
    // identical noise.
    std::size_t shift = (static_cast<std::size_t>(owned.width()) * 7919 + owned.height()) * 16;
    // A frame of noise is only read when the effect reads what it never wrote.
    const bool stream = worthStreaming(bytes);
    for (std::size_t at = 0; at < bytes; at += block) {
        // Each step moves on by 43408 bytes and wraps at 65536: from 0 the offsets run 43408,
        // 21280 and so on, so neighbouring blocks start at different places in the template.
        shift = (shift + 16 * 2713) % block;  // a multiple of 16: every channel stays aligned
        const std::size_t n = std::min(block, bytes - at);
        if (stream)
            streamCopy(storage + at, noise.data() + shift, n);
        else
            std::memcpy(storage + at, noise.data() + shift, n);
    }
}

}  // namespace

// Zero means the format is unknown; callers use it as their validity check.
int pixelSizeOf(PF_PixelFormat format) {
    switch (format) {
        case PF_PixelFormat_ARGB32: return static_cast<int>(sizeof(PF_Pixel));
        case PF_PixelFormat_ARGB64: return static_cast<int>(sizeof(PF_Pixel16));
        case PF_PixelFormat_ARGB128: return static_cast<int>(sizeof(PF_PixelFloat));
        default: return 0;
    }
}

namespace {

// Storage of render outputs that have gone, kept for the next output of their
// size, which then needs no noise. One is kept: what is kept sits beside the
// next frame's file being written, so each kept world adds its size to the peak.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// This test is nested because a compiler that lacks __has_feature could not parse it in the same
// condition as the defined check.
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

class StorageShelf {
public:
    // `heldFrame`: whether the storage held a render's output.
    std::uint64_t* take(std::size_t words, bool& heldFrame) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->words == words) {
                std::uint64_t* storage = it->storage;
                heldFrame = it->heldFrame;
                kept_.erase(it);
                return storage;
            }
        heldFrame = false;
        return nullptr;
    }
    void give(std::uint64_t* storage, std::size_t words, bool heldFrame) {
        // Under a sanitizer every world's memory goes at once, so a use after disposal shows.
        // Only a render's output is kept, for the next output: any other world's
        // memory goes back to the heap, where the frame's file being written can use it.
        if (sanitized || !heldFrame) {
            delete[] storage;
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        kept_.push_back({storage, words, heldFrame});
        if (kept_.size() > maxKept) {
            delete[] kept_.front().storage;
            kept_.erase(kept_.begin());
        }
    }

private:
    static constexpr std::size_t maxKept = 1;
    struct Kept {
        std::uint64_t* storage;
        std::size_t words;
        bool heldFrame;
    };
    std::mutex mutex_;
    std::vector<Kept> kept_;
};

// Never destroyed: worlds in static storage may go after everything else.
StorageShelf& shelf() {
    static StorageShelf* shelf = new StorageShelf;
    return *shelf;
}

void writePaddingNoise(unsigned char* raw, std::size_t tight, std::size_t rowbytes, int width, int height) {
    Noise padding{0x2545F491u ^ static_cast<std::uint32_t>(width * 31 + height)};
    for (int y = 0; y < std::max(height, 1); ++y)
        for (std::size_t i = tight; i < rowbytes; ++i)
            raw[y * rowbytes + i] = static_cast<unsigned char>(padding.next() | 1u);
}

// 64-bit words holding `height` rows (at least one, so every world has storage).
std::size_t storageWords(std::size_t rowbytes, int height) {
    // Rounds up to whole words: three rows of 80 bytes are 240 bytes, or 30 words, and a height of
    // 0 still gets one row. clone relies on the same sum to find how much to copy.
    const std::size_t bytes = rowbytes * static_cast<std::size_t>(std::max(height, 1));
    return (bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
}

}  // namespace

void WorldStorageReturn::operator()(std::uint64_t* storage) const { shelf().give(storage, words, heldFrame); }

OwnedWorld::Storage OwnedWorld::takeStorage(std::size_t words, bool* heldFrame) {
    bool frame = false;
    std::uint64_t* storage = shelf().take(words, frame);
    if (heldFrame) *heldFrame = frame;
    return Storage(storage ? storage : new std::uint64_t[words], WorldStorageReturn{words});
}

OwnedWorld OwnedWorld::create(int width, int height, PF_PixelFormat format, bool clear) {
    return make(width, height, format, clear, false);
}

OwnedWorld OwnedWorld::createFrame(int width, int height, PF_PixelFormat format) {
    return make(width, height, format, false, true);
}

OwnedWorld OwnedWorld::make(int width, int height, PF_PixelFormat format, bool clear, bool frame) {
    const int pixelSize = pixelSizeOf(format);
    if (pixelSize == 0) throw std::invalid_argument("unknown pixel format " + std::to_string(format));
    if (width < 0 || height < 0) {
        throw std::invalid_argument("negative world size " + std::to_string(width) + "x" + std::to_string(height));
    }
    const std::size_t tight = static_cast<std::size_t>(width) * pixelSize;
    const std::size_t rowbytes = (tight + rowAlign - 1) / rowAlign * rowAlign + rowSlack;
    if (rowbytes > 0x7FFFFFFFu) throw std::invalid_argument("world too wide: " + std::to_string(width));
    const std::size_t words = storageWords(rowbytes, height);

    OwnedWorld owned;
    bool heldFrame = false;
    owned.storage_ = takeStorage(words, &heldFrame);
    owned.storage_.get_deleter().heldFrame = frame;
    owned.format_ = format;
    PF_EffectWorld& w = owned.world_;
    w.data = reinterpret_cast<PF_PixelPtr>(owned.storage_.get());
    w.rowbytes = static_cast<A_long>(rowbytes);
    w.width = width;
    w.height = height;
    w.extent_hint = PF_Rect{0, 0, width, height};
    w.pix_aspect_ratio = PF_RationalScale{1, 1};

    auto* raw = reinterpret_cast<unsigned char*>(owned.storage_.get());
    const bool counted = width > 0 && height > 0;
    if (!clear) {
        // An earlier output's pixels are as uncleared as noise to an effect that
        // takes its output for cleared; storage that held anything else, or
        // nothing (fresh pages are zero), gets the noise.
        if (frame && heldFrame) {
            writePaddingNoise(raw, tight, rowbytes, width, height);
            return owned;
        }
        if (counted) passCount::noise();
        fillNoise(owned, raw, words * sizeof(std::uint64_t));
        return owned;
    }
    // A cleared world still has noise past each row, where no pixel may be written.
    const std::size_t bytes = words * sizeof(std::uint64_t);
    if (counted) passCount::clear();
    if (worthStreaming(bytes))
        streamZero(raw, bytes);
    else
        std::memset(raw, 0, bytes);
    writePaddingNoise(raw, tight, rowbytes, width, height);
    return owned;
}

OwnedWorld OwnedWorld::clone() const {
    OwnedWorld copy;
    const std::size_t words = storageWords(static_cast<std::size_t>(world_.rowbytes), world_.height);
    copy.storage_ = takeStorage(words);
    passCount::copy();
    std::memcpy(copy.storage_.get(), storage_.get(), words * sizeof(std::uint64_t));
    copy.world_ = world_;
    copy.world_.data = reinterpret_cast<PF_PixelPtr>(copy.storage_.get());
    copy.format_ = format_;
    return copy;
}

OwnedWorld::OwnedWorld(OwnedWorld&& other) noexcept
    : storage_(std::move(other.storage_)), world_(other.world_), format_(other.format_) {
    // The pixels stay where they are, so the data pointer taken over remains valid. Emptying the
    // other record keeps it from pointing at memory it no longer owns.
    other.world_ = PF_EffectWorld{};
    other.format_ = PF_PixelFormat_INVALID;
}

OwnedWorld& OwnedWorld::operator=(OwnedWorld&& other) noexcept {
    if (this != &other) {
        // Replacing the storage releases this world's old block through its deleter, so views of
        // the old pixels must not be used afterwards.
        storage_ = std::move(other.storage_);
        world_ = other.world_;
        format_ = other.format_;
        other.world_ = PF_EffectWorld{};
        other.format_ = PF_PixelFormat_INVALID;
    }
    return *this;
}

}  // namespace emulator
