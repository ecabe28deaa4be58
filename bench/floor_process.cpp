// The cairo floor as a program of its own: the bare cairo calls of a
// diagram's marks and path drawn on one surface and written as a PNG file by
// the command's own writer, on the same threads. Started as a fresh process,
// as the command is, it is what one frame would cost with nothing of the
// host, the module or the scene file around the drawing.
//
//   knotwisp_bench_floor VERTICES HEIGHT OUT.png
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/diagram.h"
#include "emulator/usable_cpus.h"
#include "emulator/worlds/owned_world.h"
#include "frames/image_writer.h"

namespace {

// Cairo's premultiplied pixels as the straight ones a PNG file holds.
emulator::OwnedWorld straightWorld(cairo_surface_t* surface, int width, int height) {
    emulator::OwnedWorld world = emulator::OwnedWorld::create(width, height, PF_PixelFormat_ARGB32, false);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        PF_Pixel* out = world.row<PF_Pixel>(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            const unsigned a = p >> 24;
            const auto straight = [a](unsigned c) {
                return static_cast<A_u_char>(a == 0 ? 0 : (c * 255 + a / 2) / a);
            };
            out[x] = PF_Pixel{static_cast<A_u_char>(a), straight((p >> 16) & 0xff), straight((p >> 8) & 0xff),
                              straight(p & 0xff)};
        }
    }
    return world;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s VERTICES HEIGHT OUT.png\n", argv[0]);
        return 2;
    }
    const int height = std::atoi(argv[2]), width = height * 16 / 9;
    const bench::Diagram d = bench::maskDiagram(std::atoi(argv[1]), width, height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    bench::drawFloor(cr, d);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    try {
        const emulator::OwnedWorld world = straightWorld(surface, width, height);
        frames::writeFrame(world.world(), world.format(), frames::FrameFileType::Png8, argv[3],
                           frames::PngOptions{emulator::usableCpus()});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    cairo_surface_destroy(surface);
    return 0;
}
