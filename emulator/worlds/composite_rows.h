// One row of the host's straight-alpha "over", two ways: the plain path in
// floating point, and integer arithmetic for 8 and 16 bits that gives exactly
// the plain path's results, faster. transferRect chooses; tests compare them.
#pragma once

#include "hostapi/pf_records.h"

namespace emulator {

struct CompositeRowMode {
    bool inFront = true;         // PF_Xfer_IN_FRONT: source over destination; else behind it
    bool premultiplied = false;  // the source colour is premultiplied and is divided by its alpha first
    A_u_char opacity = 255;      // the composite's 8-bit opacity
};

void compositeRowPlain(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode);
void compositeRowPlain(const PF_Pixel16* src, PF_Pixel16* dst, int count, const CompositeRowMode& mode);
void compositeRowPlain(const PF_PixelFloat* src, PF_PixelFloat* dst, int count, const CompositeRowMode& mode);

void compositeRowInteger(const PF_Pixel* src, PF_Pixel* dst, int count, const CompositeRowMode& mode);
void compositeRowInteger(const PF_Pixel16* src, PF_Pixel16* dst, int count, const CompositeRowMode& mode);

}  // namespace emulator
