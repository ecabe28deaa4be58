// A world that owns its pixels, laid out the way a host hands worlds to an effect.
#pragma once

#include <cstdint>
#include <memory>

#include "hostapi/pf_records.h"

namespace emulator {

// Bytes per pixel of a host pixel format; 0 for a format the host does not know.
int pixelSizeOf(PF_PixelFormat format);

// Storage goes back to the host when its world goes, for the next world of its
// size: the frames of a sequence reuse their pages instead of faulting in fresh ones.
struct WorldStorageReturn {
    std::size_t words;
    bool heldFrame = false;  // a render's output, which serves the next one uncleared
    void operator()(std::uint64_t* storage) const;
};

// Owns the storage behind a PF_EffectWorld. Rows are padded past the last
// pixel, and an uncleared world holds noise (or, for an output, an earlier
// output's stale pixels, as a host's recycled memory does), so code that
// assumes tight rows or a pre-cleared output shows it in its results.
class OwnedWorld {
public:
    // Throws std::invalid_argument for a negative size or an unknown format.
    static OwnedWorld create(int width, int height, PF_PixelFormat format, bool clear);
    // An uncleared world for a render's output. Storage that held an earlier
    // output comes back as it was, its stale frame serving as the noise, so a
    // sequence pays for no noise after its first frame.
    static OwnedWorld createFrame(int width, int height, PF_PixelFormat format);

    // A world of the same size and format holding the same bytes, row padding included.
    OwnedWorld clone() const;

    OwnedWorld(OwnedWorld&& other) noexcept;
    OwnedWorld& operator=(OwnedWorld&& other) noexcept;
    OwnedWorld(const OwnedWorld&) = delete;
    OwnedWorld& operator=(const OwnedWorld&) = delete;
    ~OwnedWorld() = default;

    PF_EffectWorld& world() { return world_; }
    const PF_EffectWorld& world() const { return world_; }
    PF_PixelFormat format() const { return format_; }
    int pixelSize() const { return pixelSizeOf(format_); }
    int width() const { return world_.width; }
    int height() const { return world_.height; }

    // Pixel is PF_Pixel, PF_Pixel16 or PF_PixelFloat, matching format().
    template <typename Pixel>
    Pixel* row(int y) {
        return reinterpret_cast<Pixel*>(reinterpret_cast<unsigned char*>(world_.data) +
                                        static_cast<std::ptrdiff_t>(y) * world_.rowbytes);
    }
    template <typename Pixel>
    const Pixel* row(int y) const {
        return reinterpret_cast<const Pixel*>(reinterpret_cast<const unsigned char*>(world_.data) +
                                              static_cast<std::ptrdiff_t>(y) * world_.rowbytes);
    }
    template <typename Pixel>
    Pixel& at(int x, int y) { return row<Pixel>(y)[x]; }
    template <typename Pixel>
    const Pixel& at(int x, int y) const { return row<Pixel>(y)[x]; }

private:
    OwnedWorld() = default;

    using Storage = std::unique_ptr<std::uint64_t[], WorldStorageReturn>;
    static OwnedWorld make(int width, int height, PF_PixelFormat format, bool clear, bool frame);
    // `heldFrame` says whether the storage held an earlier render's output.
    static Storage takeStorage(std::size_t words, bool* heldFrame = nullptr);

    Storage storage_;  // 64-bit words keep every pixel type aligned
    PF_EffectWorld world_{};
    PF_PixelFormat format_ = PF_PixelFormat_INVALID;
};

// Row y of any world, typed; rowbytes may be padded or negative.
template <typename Pixel>
inline Pixel* worldRow(PF_EffectWorld& world, int y) {
    return reinterpret_cast<Pixel*>(reinterpret_cast<unsigned char*>(world.data) +
                                    static_cast<std::ptrdiff_t>(y) * world.rowbytes);
}
template <typename Pixel>
inline const Pixel* worldRow(const PF_EffectWorld& world, int y) {
    return reinterpret_cast<const Pixel*>(reinterpret_cast<const unsigned char*>(world.data) +
                                          static_cast<std::ptrdiff_t>(y) * world.rowbytes);
}

}  // namespace emulator
