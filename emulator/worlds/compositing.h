// The host's pixel operations on worlds: transfer (compositing), fill, copy,
// and turning a rasteriser's premultiplied image into a straight-alpha world.
// Every world is straight alpha; each function is told the worlds' format.
#pragma once

#include "hostapi/pf_records.h"

namespace emulator {

class IterationPool;

// Pixels [first, last) of a row: outside them every byte of the row is zero.
struct SourceRowSpan {
    int first = 0, last = 0;
    bool empty() const { return last <= first; }
};

// Composites srcRect of src (null: the whole world) onto dst with its top-left
// at (destX, destY), clipped to both worlds. Straight-alpha "over": PF_Xfer_IN_FRONT
// puts the source over the destination, PF_Xfer_BEHIND the destination over the
// source, both scaled by mode.opacity. With PF_MF_Alpha_PREMUL the source
// colour is premultiplied and is divided by its alpha first.
// PF_Err_BAD_CALLBACK_PARAM for other transfer modes or flags, or formats that differ.
// With a pool, large rects are split by rows over its threads; the result is the same.
// `sourceSpans`, one for each row of src, say where the host knows its pixels
// may be other than zero bytes (a world it keeps write-protected): the source
// is read only there, and the result is the same.
PF_Err transferRect(const PF_EffectWorld& src, PF_PixelFormat srcFormat, const PF_Rect* srcRect,
                    const PF_CompositeMode& mode, PF_ModeFlags flags, int destX, int destY,
                    PF_EffectWorld& dst, PF_PixelFormat dstFormat, IterationPool* pool = nullptr,
                    const SourceRowSpan* sourceSpans = nullptr);

// Sets rect (null: the whole world; clipped to it) to colour (null: transparent
// black). The 8-bit colour is scaled to the world's depth.
void fillWorld(PF_EffectWorld& world, PF_PixelFormat format, const PF_Pixel* colour, const PF_Rect* rect);

// Copies srcRect of src to dstRect of dst (null: the whole world). The rects
// must be the same size (PF_Err_BAD_CALLBACK_PARAM otherwise); parts outside
// either world are skipped. Both worlds are in the given format.
PF_Err copyWorld(const PF_EffectWorld& src, PF_EffectWorld& dst, PF_PixelFormat format, const PF_Rect* srcRect,
                 const PF_Rect* dstRect);

// Converts an image in the rasteriser's layout (native-endian 32-bit words,
// alpha in bits 24-31, red, green, blue premultiplied) into the top-left of
// dst, straight alpha at dst's depth, rounded to nearest; clipped to dst.
void writePremultipliedArgb32(const unsigned char* data, int stride, int width, int height, PF_EffectWorld& dst,
                              PF_PixelFormat format);

}  // namespace emulator
