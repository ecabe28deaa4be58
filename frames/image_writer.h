// Rendered frames to image files: PNG (8 or 16 bits) and OpenEXR (half or float, exr_writer.h).
#pragma once

#include <stdexcept>
#include <string>

#include "frames/exr_writer.h"
#include "hostapi/pf_records.h"

namespace frames {

// A frame that could not be written; what() names the file and the reason.
class ImageWriteError : public std::runtime_error {
public:
    ImageWriteError(const std::string& path, const std::string& reason)
        : std::runtime_error("cannot write " + path + ": " + reason), path_(path), reason_(reason) {}
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

// How PNG files are encoded: filters and compression chosen band by band, the
// bands compressed on `threads` threads (the file's bytes do not depend on how
// many); or libpng at its defaults, the plain encoding the fast one is checked against.
struct PngOptions {
    int threads = 1;
    bool libpngDefaults = false;
};

// RGBA, straight alpha, 8 bits per channel, from an ARGB32 world.
void writePng8(const PF_EffectWorld& world, const std::string& path, const PngOptions& options = {});

// RGBA, straight alpha, 16 bits per channel: from an ARGB64 world (0-32768 to
// 0-65535, rounded) or an ARGB128 world (clamped to [0, 1] times 65535, rounded).
void writePng16(const PF_EffectWorld& world, PF_PixelFormat format, const std::string& path,
                const PngOptions& options = {});

// Raw8 and Raw16 are a clip's frames on their way to its encoder: rows of
// RGBA, straight alpha, 8-bit or big-endian 16-bit channels, and no header.
enum class FrameFileType { Png8, Png16, ExrHalf, Raw8, Raw16 };

// Writes to a hidden temporary file beside `path` and renames it into place,
// so a failed or interrupted render never leaves a partial frame under the
// final name. The world's format must suit the type: Png8 takes ARGB32, Png16
// ARGB64 or ARGB128, ExrHalf ARGB128.
void writeFrame(const PF_EffectWorld& world, PF_PixelFormat format, FrameFileType type, const std::string& path,
                const PngOptions& png = {}, ExrEncoding exr = ExrEncoding::Linear);

}  // namespace frames
