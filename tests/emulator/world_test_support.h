// Helpers for building and reading small worlds in any depth.
#pragma once

#include <string>

#include "emulator/worlds/owned_world.h"
#include "support/world_difference.h"

namespace emulator::testing {

// The three depths a world comes in.
constexpr PF_PixelFormat allFormats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128};

struct Argb {
    double a, r, g, b;
};

inline const char* depthName(PF_PixelFormat format) {
    switch (format) {
        case PF_PixelFormat_ARGB32: return "8bit";
        case PF_PixelFormat_ARGB64: return "16bit";
        default: return "float";
    }
}

// Sets a pixel from 8-bit values, scaled the way the host scales colours.
inline void setPixel8(OwnedWorld& w, int x, int y, PF_Pixel p) {
    auto s16 = [](A_u_char v) { return static_cast<A_u_short>((2u * v * PF_MAX_CHAN16 + 255u) / 510u); };
    auto sf = [](A_u_char v) { return v / 255.0f; };
    switch (w.format()) {
        case PF_PixelFormat_ARGB32: w.at<PF_Pixel>(x, y) = p; break;
        case PF_PixelFormat_ARGB64:
            w.at<PF_Pixel16>(x, y) = PF_Pixel16{s16(p.alpha), s16(p.red), s16(p.green), s16(p.blue)};
            break;
        default: w.at<PF_PixelFloat>(x, y) = PF_PixelFloat{sf(p.alpha), sf(p.red), sf(p.green), sf(p.blue)}; break;
    }
}

// A pixel as fractions of white.
inline Argb pixelAt(const OwnedWorld& w, int x, int y) {
    switch (w.format()) {
        case PF_PixelFormat_ARGB32: {
            const PF_Pixel& p = w.at<PF_Pixel>(x, y);
            return {p.alpha / 255.0, p.red / 255.0, p.green / 255.0, p.blue / 255.0};
        }
        case PF_PixelFormat_ARGB64: {
            const PF_Pixel16& p = w.at<PF_Pixel16>(x, y);
            const double m = PF_MAX_CHAN16;
            return {p.alpha / m, p.red / m, p.green / m, p.blue / m};
        }
        default: {
            const PF_PixelFloat& p = w.at<PF_PixelFloat>(x, y);
            return {p.alpha, p.red, p.green, p.blue};
        }
    }
}

// A world sharing `area` of `canvas`: anything written outside the view's
// bounds shows up in the canvas around it.
inline PF_EffectWorld viewOf(OwnedWorld& canvas, const PF_Rect& area) {
    PF_EffectWorld view = canvas.world();
    view.data = reinterpret_cast<PF_PixelPtr>(reinterpret_cast<unsigned char*>(canvas.row<PF_Pixel>(area.top)) +
                                              area.left * canvas.pixelSize());
    view.width = area.right - area.left;
    view.height = area.bottom - area.top;
    view.extent_hint = PF_Rect{0, 0, view.width, view.height};
    return view;
}

inline std::string describe(const Argb& p) {
    return "(a " + std::to_string(p.a) + ", r " + std::to_string(p.r) + ", g " + std::to_string(p.g) + ", b " +
           std::to_string(p.b) + ")";
}

}  // namespace emulator::testing
