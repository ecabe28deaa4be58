// The whole render through the emulator, one thread, no file, beside the cairo
// floor: the bare cairo calls of the same marks and path on one surface.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "bench/bench_support.h"
#include "bench/diagram.h"
#include "scene/scene.h"
#include "scene/scene_effect.h"
#include "emulator/host.h"
#include "emulator/worlds/frame_passes.h"

namespace bench {
namespace {

long minorFaults() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

enum Kind { mask1k, mask10k, textLayer };

Diagram diagramOf(Kind kind, int height) {
    const int width = height * 16 / 9;
    switch (kind) {
        case mask1k: return maskDiagram(1000, width, height);
        case mask10k: return maskDiagram(10000, width, height);
        default: return textDiagram(width, height);
    }
}

void floorFrame(benchmark::State& state) {
    const Diagram d = diagramOf(static_cast<Kind>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, d.width, d.height);
        cairo_t* cr = cairo_create(surface);
        drawFloor(cr, d);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}
BENCHMARK(floorFrame)->ArgsProduct({{mask1k, mask10k, textLayer}, {1080, 2160}})->ArgNames({"kind", "height"});

void renderFrame(benchmark::State& state) {
    const Diagram d = diagramOf(static_cast<Kind>(state.range(0)), static_cast<int>(state.range(1)));
    const int depth = static_cast<int>(state.range(2));
    emulator::Host host(KNOTWISP_MODULE_PATH);
    host.services().setIterationThreads(1);
    scene::applyScene(host, scene::parseScene(sceneJson(d, depth), "diagram", ".", "diagram"));
    // A frame of a sequence, not a host's first: the first measures the layer's paths
    // for every later frame, and its memory is what the later frames reuse.
    if (host.render(0).err) state.SkipWithError("render failed");
    const long faultsBefore = minorFaults();
    const long passesBefore = emulator::framePasses().total();
    for (auto _ : state) {
        // As the command does between frames: the log holds one frame's calls, not every frame's.
        host.services().callLog().clear();
        emulator::RenderResult r = host.render(0);
        if (r.err) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(r.output.world().data);
    }
    // Pages the frames fault in: a frame that reuses its memory faults in none.
    state.counters["faults"] = benchmark::Counter(static_cast<double>(minorFaults() - faultsBefore),
                                                  benchmark::Counter::kAvgIterations);
    // The host's walks over a whole world (clears, fills, copies, composites), per frame.
    state.counters["passes"] = benchmark::Counter(static_cast<double>(emulator::framePasses().total() - passesBefore),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(renderFrame)
    ->ArgsProduct({{mask1k, mask10k, textLayer}, {1080, 2160}, {8, 16, 32}})
    ->ArgNames({"kind", "height", "depth"});

}  // namespace
}  // namespace bench
