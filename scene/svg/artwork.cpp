#include "scene/svg/artwork.h"

#include <dlfcn.h>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>
#include <string>
#include <type_traits>

#include "platform/input_error.h"

namespace scene::svg {

namespace {

// librsvg, and the GLib under it, loaded when a scene first draws artwork:
// linked in, their dozens of libraries would add several milliseconds to
// every start of the command and its workers, which mostly draw none.
struct Rsvg {
    decltype(&rsvg_handle_new_from_data) newFromData = nullptr;
    decltype(&rsvg_handle_render_document) renderDocument = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
    std::string problem;  // why it did not load; empty once it has
};

constexpr const char* rsvgLibrary = "librsvg-2.so.2";

Rsvg loadRsvg() {
    Rsvg r;
    // Kept for the process's life: the functions are used until it ends.
    void* library = ::dlopen(rsvgLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        r.problem = why ? why : std::string(rsvgLibrary) + " does not load";
        return r;
    }
    const auto find = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        if (!function && r.problem.empty()) r.problem = std::string(rsvgLibrary) + " lacks " + name;
    };
    find(r.newFromData, "rsvg_handle_new_from_data");
    find(r.renderDocument, "rsvg_handle_render_document");
    find(r.unref, "g_object_unref");
    find(r.errorFree, "g_error_free");
    return r;
}

const Rsvg& rsvg(const std::string& label) {
    static const Rsvg loaded = loadRsvg();
    if (!loaded.problem.empty()) throw platform::InputError(label + ": cannot draw the artwork: " + loaded.problem);
    return loaded;
}

struct HandleRelease {
    void operator()(RsvgHandle* handle) const { rsvg("").unref(handle); }
};
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// The library's message, once, as the error the scene reports.
[[noreturn]] void fail(const std::string& label, GError* error, const char* what) {
    const std::string message = error && error->message ? error->message : "unknown error";
    if (error) rsvg(label).errorFree(error);
    throw platform::InputError(label + ": cannot " + what + " the artwork: " + message);
}

// cairo's premultiplied ARGB, native-endian words, to straight RGBA bytes.
void straightRgba(cairo_surface_t* surface, emulator::RgbaImage& image) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        std::uint8_t* out = image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
        for (int x = 0; x < image.width; ++x, out += 4) {
            const std::uint32_t p = row[x];
            const unsigned a = p >> 24;
            if (a == 0) continue;
            const auto unpremultiply = [a](unsigned c) { return static_cast<std::uint8_t>((c * 255 + a / 2) / a); };
            out[0] = unpremultiply((p >> 16) & 0xff), out[1] = unpremultiply((p >> 8) & 0xff);
            out[2] = unpremultiply(p & 0xff), out[3] = static_cast<std::uint8_t>(a);
        }
    }
}

}  // namespace

emulator::RgbaImage drawArtwork(const std::string& text, const Affine& place, double drawingWidth,
                                double drawingHeight, int width, int height, const std::string& label) {
    emulator::RgbaImage image;
    image.width = width, image.height = height;
    image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    if (width <= 0 || height <= 0) return image;

    // Read from memory with no base location, so that the file can name no
    // other file (an image, a stylesheet) for the library to open.
    const Rsvg& library = rsvg(label);
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, HandleRelease> handle(library.newFromData(
        reinterpret_cast<const guint8*>(text.data()), text.size(), &error));
    if (!handle) fail(label, error, "read");

    std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw platform::InputError(label + ": no memory to draw the artwork at " + std::to_string(width) + " x " +
                                   std::to_string(height));
    std::unique_ptr<cairo_t, ContextRelease> cr(cairo_create(surface.get()));
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, place.a, place.b, place.c, place.d, place.e, place.f);
    cairo_set_matrix(cr.get(), &matrix);
    // The drawing's own box, as the masks read it: the file's viewBox and
    // preserveAspectRatio map into it the same way.
    const RsvgRectangle viewport{0, 0, drawingWidth, drawingHeight};
    if (!library.renderDocument(handle.get(), cr.get(), &viewport, &error)) fail(label, error, "draw");
    cairo_surface_flush(surface.get());
    straightRgba(surface.get(), image);
    return image;
}

}  // namespace scene::svg
