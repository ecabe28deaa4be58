#include "support/background_plain.h"

namespace frames {
namespace {

template <typename Pixel>
void overEach(emulator::OwnedWorld& frame, PF_Pixel color) {
    for (int y = 0; y < frame.height(); ++y) {
        Pixel* row = frame.row<Pixel>(y);
        for (int x = 0; x < frame.width(); ++x) row[x] = overColor(row[x], color);
    }
}

}  // namespace

void compositeOverColorPlain(emulator::OwnedWorld& frame, PF_Pixel color) {
    if (color.alpha == 0) return;
    switch (frame.format()) {
        case PF_PixelFormat_ARGB32: overEach<PF_Pixel>(frame, color); break;
        case PF_PixelFormat_ARGB64: overEach<PF_Pixel16>(frame, color); break;
        case PF_PixelFormat_ARGB128: overEach<PF_PixelFloat>(frame, color); break;
        default: break;
    }
}

}  // namespace frames
