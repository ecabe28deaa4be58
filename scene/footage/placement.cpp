#include "scene/footage/placement.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace scene::footage {

namespace {

// One output pixel's weights along an axis: which source pixels, how much.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// For each destination pixel along an axis of `dst` pixels, the source pixels
// (of `src`) under it when the source starts at `offset` with `scale`.
std::vector<Taps> axisTaps(int src, int dst, double offset, double scale) {
    std::vector<Taps> taps(static_cast<std::size_t>(dst));
    const double support = std::max(1.0, 1.0 / scale);  // in source pixels, half-width of the tent
    for (int d = 0; d < dst; ++d) {
        const double centre = (d + 0.5 - offset) / scale;  // in source pixel units
        Taps& t = taps[static_cast<std::size_t>(d)];
        if (centre < 0 || centre > src) continue;  // beyond the image: transparent
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int hi = std::min(src - 1, static_cast<int>(std::ceil(centre + support)));
        t.first = lo;
        double total = 0;
        for (int s = lo; s <= hi; ++s) {
            const double w = std::max(0.0, 1.0 - std::fabs(s + 0.5 - centre) / support);
            t.weights.push_back(static_cast<float>(w));
            total += w;
        }
        if (total <= 0) {
            // A centre on the image's edge: its nearest pixel.
            t.first = std::clamp(static_cast<int>(centre), 0, src - 1);
            t.weights.assign(1, 1.0f);
            continue;
        }
        for (float& w : t.weights) w = static_cast<float>(w / total);
    }
    return taps;
}

}  // namespace

bool parseFit(const std::string& word, Fit& fit) {
    if (word == "none") fit = Fit::None;
    else if (word == "contain") fit = Fit::Contain;
    else if (word == "cover") fit = Fit::Cover;
    else if (word == "stretch") fit = Fit::Stretch;
    else return false;
    return true;
}

Placement placementFor(Fit fit, int w, int h, int lw, int lh) {
    Placement p;
    const double sx = static_cast<double>(lw) / w, sy = static_cast<double>(lh) / h;
    switch (fit) {
        case Fit::None: break;
        case Fit::Contain: p.scaleX = p.scaleY = std::min(sx, sy); break;
        case Fit::Cover: p.scaleX = p.scaleY = std::max(sx, sy); break;
        case Fit::Stretch: p.scaleX = sx, p.scaleY = sy; break;
    }
    p.x = (lw - w * p.scaleX) / 2;
    p.y = (lh - h * p.scaleY) / 2;
    // Whole-pixel placement at the image's own size keeps every pixel as it is.
    if (p.scaleX == 1) p.x = std::floor(p.x);
    if (p.scaleY == 1) p.y = std::floor(p.y);
    return p;
}

emulator::RgbaImage placeImage(const emulator::RgbaImage& image, const Placement& p, int lw, int lh) {
    // At the image's own size on whole pixels: its pixels as they are.
    if (p.scaleX == 1 && p.scaleY == 1 && p.x == std::floor(p.x) && p.y == std::floor(p.y)) {
        emulator::RgbaImage placed;
        placed.width = lw, placed.height = lh;
        placed.rgba.assign(static_cast<std::size_t>(lw) * lh * 4, 0);
        const int ox = static_cast<int>(p.x), oy = static_cast<int>(p.y);
        const int x0 = std::max(0, ox), x1 = std::min(lw, ox + image.width);
        for (int y = std::max(0, oy); y < std::min(lh, oy + image.height) && x0 < x1; ++y)
            std::copy_n(image.rgba.data() + (static_cast<std::size_t>(y - oy) * image.width + (x0 - ox)) * 4,
                        static_cast<std::size_t>(x1 - x0) * 4,
                        placed.rgba.data() + (static_cast<std::size_t>(y) * lw + x0) * 4);
        return placed;
    }
    const std::vector<Taps> across = axisTaps(image.width, lw, p.x, p.scaleX);
    const std::vector<Taps> down = axisTaps(image.height, lh, p.y, p.scaleY);

    // Premultiplied source rows, resampled across first.
    std::vector<float> rows(static_cast<std::size_t>(image.height) * lw * 4, 0.0f);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* in = image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
        float* out = rows.data() + static_cast<std::size_t>(y) * lw * 4;
        for (int x = 0; x < lw; ++x) {
            const Taps& t = across[static_cast<std::size_t>(x)];
            float acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const std::uint8_t* px = in + (t.first + k) * 4;
                const float a = px[3] / 255.0f * t.weights[k];
                acc[0] += px[0] * a, acc[1] += px[1] * a, acc[2] += px[2] * a, acc[3] += a;
            }
            std::copy(acc, acc + 4, out + x * 4);
        }
    }

    emulator::RgbaImage placed;
    placed.width = lw, placed.height = lh;
    placed.rgba.assign(static_cast<std::size_t>(lw) * lh * 4, 0);
    for (int y = 0; y < lh; ++y) {
        const Taps& t = down[static_cast<std::size_t>(y)];
        std::uint8_t* out = placed.rgba.data() + static_cast<std::size_t>(y) * lw * 4;
        for (int x = 0; x < lw; ++x) {
            if (across[static_cast<std::size_t>(x)].weights.empty()) continue;
            float acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const float* px = rows.data() + ((t.first + k) * lw + x) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += px[c] * t.weights[k];
            }
            if (acc[3] <= 0) continue;
            for (int c = 0; c < 3; ++c)
                out[x * 4 + c] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[c] / acc[3]), 0L, 255L));
            out[x * 4 + 3] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[3] * 255), 0L, 255L));
        }
    }
    return placed;
}

}  // namespace scene::footage
