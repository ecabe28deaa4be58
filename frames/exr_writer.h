// OpenEXR frames. Compositors read EXR colour as scene-linear, so the
// effect's sRGB-encoded values are decoded to linear light by default; the
// file names its primaries (those of sRGB) in the chromaticities attribute.
#pragma once

#include <string>

#include "hostapi/pf_records.h"

namespace frames {

enum class ExrEncoding {
    Linear,  // the sRGB transfer function undone; alpha as it is
    Srgb,    // the world's values as they are, sRGB-encoded
};

// "linear" or "srgb"; throws InputError naming `option` for anything else.
ExrEncoding parseExrEncoding(const std::string& text, const std::string& option = "--exr-encoding");
const char* exrEncodingName(ExrEncoding encoding);

// RGBA from an ARGB128 world, colour premultiplied by alpha as EXR expects,
// with half or float channels. Throws ImageWriteError.
void writeExr(const PF_EffectWorld& floatWorld, const std::string& path, bool half, ExrEncoding encoding);

// The sRGB decoding, mirrored for negative values, which float worlds may hold.
float srgbToLinear(float encoded);

}  // namespace frames
