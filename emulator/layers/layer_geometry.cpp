#include "emulator/layers/layer_geometry.h"

#include <cairo.h>

#include <algorithm>

#include "emulator/worlds/compositing.h"

namespace emulator {

namespace {

// A zero denominator counts as no scaling.
double factor(PF_RationalScale s) { return s.den ? static_cast<double>(s.num) / s.den : 1.0; }

PathShape scaled(const PathShape& shape, double sx, double sy) {
    PathShape out = shape;
    for (PF_PathVertex& v : out.vertices) {
        // Tangent end points are absolute positions, so they scale exactly like the vertex.
        v.x *= sx, v.tan_in_x *= sx, v.tan_out_x *= sx;
        v.y *= sy, v.tan_in_y *= sy, v.tan_out_y *= sy;
    }
    return out;
}

// Text is drawn from the same outlines the effect is given, so the two agree.
void fillOutlines(cairo_t* cr, const std::vector<PathShape>& outlines) {
    for (const PathShape& shape : outlines) {
        const auto& v = shape.vertices;
        if (v.empty()) continue;
        cairo_move_to(cr, v[0].x, v[0].y);
        const int segments = shape.segmentCount();
        for (int j = 0; j < segments; ++j) {
            const PF_PathVertex& a = v[j];
            // The modulo brings a closed shape's last segment back to the start: with 4 vertices,
            // segment 3 ends at (3 + 1) % 4 = 0.
            const PF_PathVertex& b = v[(j + 1) % v.size()];
            cairo_curve_to(cr, a.tan_out_x, a.tan_out_y, b.tan_in_x, b.tan_in_y, b.x, b.y);
        }
        cairo_close_path(cr);
    }
    // All the shapes form one path filled together, so under the winding rule an inner contour
    // running the opposite way cuts a hole, as in the letter "o".
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
}

// An image at a draft resolution, by nearest sample: the host shows footage
// this way at draft resolutions.
RgbaImage reducedImage(const RgbaImage& full, int width, int height, PF_RationalScale x, PF_RationalScale y) {
    RgbaImage reduced;
    reduced.width = width, reduced.height = height;
    reduced.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            const int sx = std::min(full.width - 1, static_cast<int>(px / factor(x)));
            const int sy = std::min(full.height - 1, static_cast<int>(py / factor(y)));
            for (int c = 0; c < 4; ++c)
                reduced.rgba[(static_cast<size_t>(py) * width + px) * 4 + c] =
                    full.rgba[(static_cast<size_t>(sy) * full.width + sx) * 4 + c];
        }
    return reduced;
}

// An image of the layer's size into a world of the render's size.
void imageAtSize(const RgbaImage& full, PF_RationalScale x, PF_RationalScale y, PF_EffectWorld& world,
                 PF_PixelFormat format) {
    if (world.width == full.width && world.height == full.height) return imageToWorld(full, world, format);
    imageToWorld(reducedImage(full, world.width, world.height, x, y), world, format);
}

// `top` over `bottom`, both straight alpha and of one size, in 8 bits.
void straightOver(const RgbaImage& top, RgbaImage& bottom) {
    const std::size_t n = std::min(top.rgba.size(), bottom.rgba.size());
    for (std::size_t i = 0; i < n; i += 4) {
        const unsigned ta = top.rgba[i + 3];
        if (ta == 0) continue;
        const unsigned ba = bottom.rgba[i + 3];
        const unsigned outA = ta * 255 + ba * (255 - ta);  // in 255ths of 255ths
        for (int c = 0; c < 3; ++c) {
            const unsigned mixed = top.rgba[i + c] * ta * 255 + bottom.rgba[i + c] * ba * (255 - ta);
            bottom.rgba[i + c] = static_cast<std::uint8_t>((mixed + outA / 2) / outA);
        }
        bottom.rgba[i + 3] = static_cast<std::uint8_t>((outA + 127) / 255);
    }
}

}  // namespace

int downsampledSize(int size, PF_RationalScale f) {
    if (f.den == 0 || f.num <= 0) return size;
    // Rounds up so that a partial last pixel is kept: 101 pixels at 1/2 give (101 + 2 - 1) / 2 =
    // 51. The product is widened first so it does not overflow int.
    return static_cast<int>((static_cast<long long>(size) * f.num + f.den - 1) / f.den);
}

LayerGeometry::LayerGeometry(std::shared_ptr<const Layer> layer) : layer_(std::move(layer)) {}

const std::vector<PathShape>& LayerGeometry::textOutlines() {
    // A flag marks the work as done because an empty list is a valid result. The vector is not
    // assigned again, so returned references stay valid.
    if (!outlinesMade_) {
        if (layer_->kind == LayerKind::Text)
            outlines_ = layer_->presetOutlines.empty() ? emulator::textOutlines(layer_->text) : layer_->presetOutlines;
        outlinesMade_ = true;
    }
    return outlines_;
}

const PathShape* LayerGeometry::mask(PF_PathID id, PF_RationalScale x, PF_RationalScale y) {
    if (id == 0 || id > layer_->masks.size()) return nullptr;
    // The key is the computed factor, so 1/2 and 2/4 share one entry.
    const Scale scale{factor(x), factor(y)};
    auto it = masks_.find(scale);
    if (it == masks_.end()) {
        std::vector<PathShape> reduced;
        for (const PathShape& m : layer_->masks) reduced.push_back(scaled(m, scale.first, scale.second));
        it = masks_.emplace(scale, std::move(reduced)).first;
    }
    // Adding other scales does not move a std::map's entries, so this pointer stays valid for the
    // life of the object.
    return &it->second[id - 1];
}

OwnedWorld LayerGeometry::pixels(PF_PixelFormat format, PF_RationalScale x, PF_RationalScale y) {
    // One colour is written into a fresh world faster than a kept copy is
    // copied, and no frame-sized copy then sits beside the render.
    const bool oneColour = layer_->kind == LayerKind::Shape || layer_->kind == LayerKind::Solid;
    if (oneColour && layer_->artwork.rgba.empty()) return makePixels(format, x, y);
    const auto key = std::make_pair(format, Scale{factor(x), factor(y)});
    auto it = pixels_.find(key);
    if (it == pixels_.end()) it = pixels_.emplace(key, makePixels(format, x, y)).first;
    return it->second.clone();
}

const SealedWorld& LayerGeometry::inputWorld(PF_PixelFormat format, PF_RationalScale x, PF_RationalScale y) {
    const auto key = std::make_pair(format, Scale{factor(x), factor(y)});
    auto it = inputs_.find(key);
    if (it == inputs_.end()) it = inputs_.emplace(key, std::make_unique<SealedWorld>(makePixels(format, x, y))).first;
    return *it->second;
}

bool LayerGeometry::madeHere(const PathShape& shape) const {
    auto within = [&shape](const std::vector<PathShape>& shapes) {
        // Tests identity by address: an equal copy held elsewhere is not recognised.
        return !shapes.empty() && &shape >= shapes.data() && &shape < shapes.data() + shapes.size();
    };
    if (within(outlines_)) return true;
    for (const auto& scaledMasks : masks_)
        if (within(scaledMasks.second)) return true;
    return false;
}

PF_FpLong LayerGeometry::segmentLength(const PathShape& shape, A_long segment, A_long frequency) {
    // A path from elsewhere may change or vanish between calls, so its length is not kept.
    return madeHere(shape) ? lengths_.of(shape, segment, frequency) : measureSegment(shape, segment, frequency);
}

OwnedWorld LayerGeometry::makePixels(PF_PixelFormat format, PF_RationalScale x, PF_RationalScale y) {
    const int width = downsampledSize(layer_->width, x);
    const int height = downsampledSize(layer_->height, y);
    OwnedWorld world = OwnedWorld::create(width, height, format, true);
    switch (layer_->kind) {
        case LayerKind::Shape:
        case LayerKind::Solid: {
            if (!layer_->artwork.rgba.empty()) {
                imageAtSize(layer_->artwork, x, y, world.world(), format);
                break;
            }
            // The world is cleared already: transparent black is every byte zero.
            const PF_Pixel& c = layer_->fillColor;
            if (c.alpha || c.red || c.green || c.blue) fillWorld(world.world(), format, &c, nullptr);
            break;
        }
        case LayerKind::Image: {
            if (layer_->artwork.rgba.empty()) {
                imageAtSize(layer_->image, x, y, world.world(), format);
                break;
            }
            RgbaImage shown = layer_->image;
            straightOver(layer_->artwork, shown);
            imageAtSize(shown, x, y, world.world(), format);
            break;
        }
        case LayerKind::Text: {
            if (width <= 0 || height <= 0) break;
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            cairo_t* cr = cairo_create(surface);
            cairo_scale(cr, factor(x), factor(y));
            const PF_Pixel& c = layer_->textColor;
            cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
            fillOutlines(cr, textOutlines());
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
                writePremultipliedArgb32(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface),
                                         width, height, world.world(), format);
            cairo_surface_destroy(surface);
            break;
        }
    }
    return world;
}

}  // namespace emulator
