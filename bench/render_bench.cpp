// Frame render times: the whole effect through the emulator, and its per-pixel stages.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include "cli/scene.h"
#include "emulator/host.h"
#include "emulator/worlds/compositing.h"
#include "emulator/worlds/owned_world.h"
#include "raster/row_converters.h"

namespace {

// The demo scene, rendered frame by frame at each depth.
void demoFrame(benchmark::State& state) {
    emulator::Host host(KNOTWISP_MODULE_PATH);
    cli::Scene scene = cli::loadScene(std::string(KNOTWISP_SOURCE_DIR) + "/examples/demo.json");
    scene.depth = static_cast<int>(state.range(0));
    cli::applyScene(host, scene);
    A_long frame = 0;
    for (auto _ : state) {
        emulator::RenderResult r = host.render(frame++ % 48);
        if (r.err) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(r.output.world().data);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(demoFrame)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

// One full-frame conversion of a drawn surface into a world, row by row on one thread.
void convertSurface(benchmark::State& state, AEGP_IterateGenericCallback converter, PF_PixelFormat format) {
    const int width = 1920, height = 1080;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1.0, 0.5, 0.2, 1.0);
    // Marks as a diagram has them: small separate shapes on an empty surface.
    for (int i = 0; i < 400; ++i) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, (i * 37) % width, (i * 53) % height, 9, 0, 6.283185307179586);
    }
    cairo_fill(cr);
    cairo_surface_flush(surface);
    emulator::OwnedWorld world = emulator::OwnedWorld::create(width, height, format, true);
    cairoCopyInfo info{&world.world(), cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface)};
    for (auto _ : state)
        for (A_long y = 0; y < height; ++y) converter(&info, 0, y, height);
    state.SetItemsProcessed(state.iterations() * width * height);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK_CAPTURE(convertSurface, 8bit, cairoCopy8, PF_PixelFormat_ARGB32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertSurface, 16bit, cairoCopy16, PF_PixelFormat_ARGB64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convertSurface, float, cairoCopy32, PF_PixelFormat_ARGB128)->Unit(benchmark::kMillisecond);

// The host's composite of one full frame over another.
void compositeFrame(benchmark::State& state) {
    const PF_PixelFormat format = PF_PixelFormat_ARGB32;
    emulator::OwnedWorld src = emulator::OwnedWorld::create(1920, 1080, format, false);
    emulator::OwnedWorld dst = emulator::OwnedWorld::create(1920, 1080, format, false);
    PF_CompositeMode mode{PF_Xfer_IN_FRONT, 0, 200, false, 0};
    for (auto _ : state)
        emulator::transferRect(src.world(), format, nullptr, mode, PF_MF_Alpha_STRAIGHT, 0, 0, dst.world(), format);
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(compositeFrame)->Unit(benchmark::kMillisecond);

}  // namespace
