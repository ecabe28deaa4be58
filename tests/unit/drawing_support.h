// Helpers of the drawing tests: host worlds over the test's own padded buffer,
// direct surface pixel access, and cairo-script recordings of drawing calls.
#pragma once

#include <cairo-script.h>
#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hostapi/pf_records.h"

namespace effect::testing {

// A world of Pixel over a buffer whose rows are padded past the row, filled with
// a known byte so that writes outside the rows show.
template <typename Pixel>
class TestWorld {
public:
    static constexpr unsigned char fillByte = 0xA5;

    TestWorld(int width, int height, int padBytes = 12)
        : rowbytes_(static_cast<int>(width * sizeof(Pixel)) + padBytes),
          buffer_(static_cast<size_t>(rowbytes_) * (height > 0 ? height : 0) + 16, fillByte) {
        std::memset(&world, 0, sizeof(world));
        world.data = reinterpret_cast<PF_PixelPtr>(buffer_.data());
        world.rowbytes = rowbytes_;
        world.width = width;
        world.height = height;
        world.extent_hint = {0, 0, width, height};
    }

    Pixel& at(int x, int y) {
        return *reinterpret_cast<Pixel*>(buffer_.data() + static_cast<size_t>(y) * rowbytes_ + x * sizeof(Pixel));
    }
    void fill(const Pixel& p) {
        for (int y = 0; y < world.height; ++y)
            for (int x = 0; x < world.width; ++x) at(x, y) = p;
    }
    // The bytes outside the pixels, which no conversion may touch.
    bool paddingUntouched() const {
        const size_t rowPixels = world.width * sizeof(Pixel);
        for (size_t i = 0; i < buffer_.size(); ++i) {
            const size_t row = i / rowbytes_;
            const size_t col = i % rowbytes_;
            const bool inPixels = row < static_cast<size_t>(world.height) && col < rowPixels;
            if (!inPixels && buffer_[i] != fillByte) return false;
        }
        return true;
    }
    const std::vector<unsigned char>& bytes() const { return buffer_; }

    PF_EffectWorld world;

private:
    int rowbytes_;
    std::vector<unsigned char> buffer_;
};

// Sets pixel (x, y) of an image surface to a premultiplied ARGB word.
inline void setSurfacePixel(cairo_surface_t* surface, int x, int y, uint32_t word) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::memcpy(data + static_cast<size_t>(y) * stride + 4 * x, &word, 4);
    cairo_surface_mark_dirty(surface);
}

inline uint32_t surfacePixel(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t word;
    std::memcpy(&word, data + static_cast<size_t>(y) * stride + 4 * x, 4);
    return word;
}

inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// The largest difference of any channel between two surfaces of one size.
inline int maxChannelDifference(cairo_surface_t* a, cairo_surface_t* b) {
    const int w = cairo_image_surface_get_width(a);
    const int h = cairo_image_surface_get_height(a);
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = surfacePixel(a, x, y);
            const uint32_t q = surfacePixel(b, x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
                worst = d < 0 ? (-d > worst ? -d : worst) : (d > worst ? d : worst);
            }
        }
    return worst;
}

inline int countPixels(cairo_surface_t* surface, const std::function<bool(int x, int y, uint32_t)>& pred) {
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pred(x, y, surfacePixel(surface, x, y))) ++n;
    return n;
}

inline int countInked(cairo_surface_t* surface) {
    return countPixels(surface, [](int, int, uint32_t p) { return (p >> 24) != 0; });
}

// An ARGB32 surface with a context, freed at scope end.
class Canvas {
public:
    Canvas(int width, int height)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr(cairo_create(surface)) {}
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_surface_t* surface;
    cairo_t* cr;
};

// The CairoScript text of everything `draw` does on a fresh context: every
// fill and stroke with the path, source and line width it was given.
inline std::string recordScript(const std::function<void(cairo_t*)>& draw, int width = 64, int height = 64) {
    std::string text;
    cairo_device_t* device = cairo_script_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &text);
    cairo_surface_t* surface = cairo_script_surface_create(device, CAIRO_CONTENT_COLOR_ALPHA, width, height);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    cairo_device_finish(device);
    cairo_device_destroy(device);
    return text;
}

// How often `token` occurs in `text` as a whole word.
inline int countToken(const std::string& text, const std::string& token) {
    int n = 0;
    size_t pos = 0;
    while ((pos = text.find(token, pos)) != std::string::npos) {
        const bool startOk = pos == 0 || text[pos - 1] == ' ' || text[pos - 1] == '\n';
        const size_t end = pos + token.size();
        const bool endOk = end == text.size() || text[end] == ' ' || text[end] == '\n';
        if (startOk && endOk) ++n;
        pos = end;
    }
    return n;
}

}  // namespace effect::testing
