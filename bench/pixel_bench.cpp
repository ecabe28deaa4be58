// The per-pixel stages beside memcpy of the same bytes on the same threads: the
// effect's row converters and the host's composite, on a fully covered frame
// and on a diagram frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_support.h"
#include "emulator/worlds/compositing.h"
#include "emulator/worlds/owned_world.h"
#include "raster/row_converters.h"

namespace bench {
namespace {

enum Frame { fullFrame, diagramFrame };

PF_PixelFormat formatOf(int depth) {
    return depth == 8 ? PF_PixelFormat_ARGB32 : depth == 16 ? PF_PixelFormat_ARGB64 : PF_PixelFormat_ARGB128;
}

AEGP_IterateGenericCallback converterOf(int depth) {
    return depth == 8 ? cairoCopy8 : depth == 16 ? cairoCopy16 : cairoCopy32;
}

const Surface& surfaceOf(Frame frame) {
    static const Surface full = fullFrameSurface(), diagram = diagramSurface();
    return frame == fullFrame ? full : diagram;
}

int threadsOf(const benchmark::State& state) { return state.range(1) ? cores() : 1; }

// A world at `depth` holding the frame, straight alpha.
emulator::OwnedWorld worldOf(Frame frame, int depth) {
    const Surface& s = surfaceOf(frame);
    emulator::OwnedWorld w = emulator::OwnedWorld::create(frameWidth, frameHeight, formatOf(depth), true);
    emulator::writePremultipliedArgb32(cairo_image_surface_get_data(s.get()), cairo_image_surface_get_stride(s.get()),
                                       frameWidth, frameHeight, w.world(), w.format());
    return w;
}

// The composite of a whole world over another, its rows split over `threads`.
void compositeOnThreads(int threads, const PF_EffectWorld& src, const PF_CompositeMode& mode, PF_EffectWorld& dst,
                        PF_PixelFormat format) {
    emulator::transferRect(src, format, nullptr, mode, PF_MF_Alpha_STRAIGHT, 0, 0, dst, format,
                           threads > 1 ? &pool(threads) : nullptr);
}

// memcpy of a world's rows, as many bytes as a stage at that depth writes.
void copyRows(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0)), threads = threadsOf(state);
    emulator::OwnedWorld src = worldOf(fullFrame, depth), dst = worldOf(fullFrame, depth);
    const size_t bytes = static_cast<size_t>(frameWidth) * src.pixelSize();
    for (auto _ : state)
        forRows(threads, frameHeight, [&](int y) { std::memcpy(dst.row<char>(y), src.row<char>(y), bytes); });
    benchmark::DoNotOptimize(dst.world().data);
}
BENCHMARK(copyRows)->ArgsProduct({{8, 16, 32}, {0, 1}})->ArgNames({"depth", "allcores"});

void convert(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0)), threads = threadsOf(state);
    const Frame frame = static_cast<Frame>(state.range(2));
    const Surface& s = surfaceOf(frame);
    emulator::OwnedWorld world = emulator::OwnedWorld::create(frameWidth, frameHeight, formatOf(depth), true);
    cairoCopyInfo info{&world.world(), cairo_image_surface_get_data(s.get()), cairo_image_surface_get_stride(s.get())};
    const AEGP_IterateGenericCallback converter = converterOf(depth);
    for (auto _ : state) forRows(threads, frameHeight, [&](int y) { converter(&info, 0, y, frameHeight); });
    benchmark::DoNotOptimize(world.world().data);
}
BENCHMARK(convert)->ArgsProduct({{8, 16, 32}, {0, 1}, {fullFrame, diagramFrame}})->ArgNames({"depth", "allcores", "frame"});

// The handle or vertex composite as the render makes it (straight colour): a drawn world over a fully covered output.
void composite(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0)), threads = threadsOf(state);
    const Frame frame = static_cast<Frame>(state.range(2));
    const emulator::OwnedWorld src = worldOf(frame, depth), original = worldOf(fullFrame, depth);
    emulator::OwnedWorld dst = original.clone();
    const PF_CompositeMode mode{PF_Xfer_IN_FRONT, 0, 200, false, 0};
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(dst.world().data, original.world().data, static_cast<size_t>(original.world().rowbytes) * frameHeight);
        state.ResumeTiming();
        compositeOnThreads(threads, src.world(), mode, dst.world(), dst.format());
    }
    benchmark::DoNotOptimize(dst.world().data);
}
BENCHMARK(composite)->ArgsProduct({{8, 16, 32}, {0, 1}, {fullFrame, diagramFrame}})->ArgNames({"depth", "allcores", "frame"});

}  // namespace
}  // namespace bench
