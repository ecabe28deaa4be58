// One row of the host's straight-alpha "over", several ways: the plain path in
// floating point; integer arithmetic for 8 and 16 bits, and vector lanes for
// every depth, that give exactly the plain path's results, faster.
// transferRect chooses; tests compare them.
#pragma once

#include "hostapi/pf_records.h"

namespace emulator {

struct CompositeRowMode {
    bool inFront = true;         // PF_Xfer_IN_FRONT: source over destination; else behind it
    bool premultiplied = false;  // the source colour is premultiplied and is divided by its alpha first
    A_u_char opacity = 255;      // the composite's 8-bit opacity
};

// Whether the plain path sees a fully opaque source at full opacity as exactly 1,
// and so lets it replace the destination (in front only).
inline bool opaqueSourceReplaces(bool inFront, unsigned maxChannel) {
    return inFront && (static_cast<double>(maxChannel) * (1.0 / maxChannel)) * (255 / 255.0) >= 1.0;
}

void compositeRowPlain(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode);
void compositeRowPlain(const PF_Pixel16* src, PF_Pixel16* dst, int count, const CompositeRowMode& mode);
void compositeRowPlain(const PF_PixelFloat* src, PF_PixelFloat* dst, int count, const CompositeRowMode& mode);

void compositeRowInteger(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode);
// Straight colour in lanes; premultiplied sources go to the integer or plain path.
// Each runs wide lanes where the processor has them (lanes::wideLanesRun),
// else narrow ones; each width is also callable itself, so tests hold both to
// the plain path.
void compositeRowLanes(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode);
void compositeRowNarrowLanes(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode);
void compositeRowWideLanes(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode);
void compositeRowLanes(const PF_PixelFloat* src, PF_PixelFloat* dst, int count, const CompositeRowMode& mode);
// 16 bits only in wide lanes; without them the integer path runs.
void compositeRowLanes(const PF_Pixel16* src, PF_Pixel16* dst, int count, const CompositeRowMode& mode);
void compositeRowWideLanes(const PF_Pixel16* src, PF_Pixel16* dst, int count, const CompositeRowMode& mode);
void compositeRowNarrowLanes(const PF_PixelFloat* src, PF_PixelFloat* dst, int count, const CompositeRowMode& mode);
void compositeRowWideLanes(const PF_PixelFloat* src, PF_PixelFloat* dst, int count, const CompositeRowMode& mode);
void compositeRowInteger(const PF_Pixel16* src, PF_Pixel16* dst, int count, const CompositeRowMode& mode);

// What every composite of a source that is transparent black throughout leaves,
// whatever its mode: the destination, its empty pixels cleared to zero. Reads
// only the destination.
void compositeRowEmptySource(PF_Pixel* dst, int count);
void compositeRowEmptySource(PF_Pixel16* dst, int count);
void compositeRowEmptySource(PF_PixelFloat* dst, int count);

}  // namespace emulator
