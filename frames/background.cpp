#include "frames/background.h"

#include <array>
#include <cmath>
#include <vector>

#include "emulator/worlds/frame_passes.h"

namespace frames {

namespace {

// Straight-alpha "over" of one pixel in [0, 1]: colour = (c·a + b·β·(1 − a)) / α.
// Every path below gives exactly what this gives.
template <typename Pixel, typename Channel>
Pixel overOne(Pixel p, PF_Pixel color, double full, Channel (*store)(double)) {
    const double ba = color.alpha / 255.0;
    const double br = color.red / 255.0, bg = color.green / 255.0, bb = color.blue / 255.0;
    const double a = std::fmin(std::fmax(p.alpha / full, 0.0), 1.0);
    const double out = a + ba * (1 - a);
    const auto mix = [&](double c, double b) { return (c / full * a + b * ba * (1 - a)) / out; };
    p.red = store(mix(p.red, br) * full);
    p.green = store(mix(p.green, bg) * full);
    p.blue = store(mix(p.blue, bb) * full);
    p.alpha = store(out * full);
    return p;
}

A_u_char store8(double v) { return static_cast<A_u_char>(std::lround(std::fmin(std::fmax(v, 0.0), 255.0))); }
A_u_short store16(double v) { return static_cast<A_u_short>(std::lround(std::fmin(std::fmax(v, 0.0), 32768.0))); }
PF_FpShort storeFloat(double v) { return static_cast<PF_FpShort>(v); }

template <typename Pixel, typename Channel>
void overEach(emulator::OwnedWorld& frame, PF_Pixel color, double full, Channel (*store)(double)) {
    for (int y = 0; y < frame.height(); ++y) {
        Pixel* row = frame.row<Pixel>(y);
        for (int x = 0; x < frame.width(); ++x) row[x] = overOne(row[x], color, full, store);
    }
}

// At 8 bits a pixel's result depends only on its alpha and each channel on its
// own value: one table of every (alpha, value) per channel, made by the plain
// rule, then a lookup per channel.
void overTable8(emulator::OwnedWorld& frame, PF_Pixel color) {
    std::vector<std::array<A_u_char, 256>> red(256), green(256), blue(256);
    std::array<A_u_char, 256> alpha{};
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            const PF_Pixel p = overOne(PF_Pixel{static_cast<A_u_char>(a), static_cast<A_u_char>(c),
                                                static_cast<A_u_char>(c), static_cast<A_u_char>(c)},
                                       color, 255.0, store8);
            red[a][c] = p.red, green[a][c] = p.green, blue[a][c] = p.blue, alpha[a] = p.alpha;
        }
    for (int y = 0; y < frame.height(); ++y) {
        PF_Pixel* row = frame.row<PF_Pixel>(y);
        for (int x = 0; x < frame.width(); ++x) {
            PF_Pixel& p = row[x];
            const int a = p.alpha;
            p = PF_Pixel{alpha[a], red[a][p.red], green[a][p.green], blue[a][p.blue]};
        }
    }
}

// At 16 bits the pixels a diagram frame is made of, empty and opaque, are
// worked out once; the rest by the plain rule.
void overCommon16(emulator::OwnedWorld& frame, PF_Pixel color) {
    const PF_Pixel16 empty = overOne(PF_Pixel16{0, 0, 0, 0}, color, 32768.0, store16);
    for (int y = 0; y < frame.height(); ++y) {
        PF_Pixel16* row = frame.row<PF_Pixel16>(y);
        for (int x = 0; x < frame.width(); ++x) {
            PF_Pixel16& p = row[x];
            if (p.alpha == 0) p = empty;  // the colour of an empty pixel is weighed by 0
            else if (p.alpha != PF_MAX_CHAN16) p = overOne(p, color, 32768.0, store16);
            // opaque: c / 32768 · 32768 is c exactly, so it stays as it is
        }
    }
}

}  // namespace

void compositeOverColor(emulator::OwnedWorld& frame, PF_Pixel color) {
    if (color.alpha == 0) return;
    if (frame.width() > 0 && frame.height() > 0) emulator::passCount::composite();
    switch (frame.format()) {
        case PF_PixelFormat_ARGB32: overTable8(frame, color); break;
        case PF_PixelFormat_ARGB64: overCommon16(frame, color); break;
        case PF_PixelFormat_ARGB128: overEach<PF_PixelFloat>(frame, color, 1.0, storeFloat); break;
        default: break;
    }
}

PF_Pixel overColor(PF_Pixel p, PF_Pixel color) { return overOne(p, color, 255.0, store8); }
PF_Pixel16 overColor(PF_Pixel16 p, PF_Pixel color) { return overOne(p, color, 32768.0, store16); }
PF_PixelFloat overColor(PF_PixelFloat p, PF_Pixel color) { return overOne(p, color, 1.0, storeFloat); }

}  // namespace frames
