#include "cli/background.h"

#include <cmath>

namespace cli {

namespace {

// Straight-alpha "over" in [0, 1]: colour = (c·a + b·β·(1 − a)) / α.
template <typename Pixel, typename Channel>
void over(emulator::OwnedWorld& frame, PF_Pixel color, double full, Channel (*store)(double)) {
    const double ba = color.alpha / 255.0;
    const double br = color.red / 255.0, bg = color.green / 255.0, bb = color.blue / 255.0;
    for (int y = 0; y < frame.height(); ++y) {
        Pixel* row = frame.row<Pixel>(y);
        for (int x = 0; x < frame.width(); ++x) {
            Pixel& p = row[x];
            const double a = std::fmin(std::fmax(p.alpha / full, 0.0), 1.0);
            const double out = a + ba * (1 - a);
            const auto mix = [&](double c, double b) { return (c / full * a + b * ba * (1 - a)) / out; };
            p.red = store(mix(p.red, br) * full);
            p.green = store(mix(p.green, bg) * full);
            p.blue = store(mix(p.blue, bb) * full);
            p.alpha = store(out * full);
        }
    }
}

A_u_char store8(double v) { return static_cast<A_u_char>(std::lround(std::fmin(std::fmax(v, 0.0), 255.0))); }
A_u_short store16(double v) { return static_cast<A_u_short>(std::lround(std::fmin(std::fmax(v, 0.0), 32768.0))); }
PF_FpShort storeFloat(double v) { return static_cast<PF_FpShort>(v); }

}  // namespace

void compositeOverColor(emulator::OwnedWorld& frame, PF_Pixel color) {
    if (color.alpha == 0) return;
    switch (frame.format()) {
        case PF_PixelFormat_ARGB32: over<PF_Pixel>(frame, color, 255.0, store8); break;
        case PF_PixelFormat_ARGB64: over<PF_Pixel16>(frame, color, 32768.0, store16); break;
        case PF_PixelFormat_ARGB128: over<PF_PixelFloat>(frame, color, 1.0, storeFloat); break;
        default: break;
    }
}

}  // namespace cli
