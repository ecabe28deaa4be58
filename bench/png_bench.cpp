// The PNG writer beside libpng at its defaults, on a diagram frame and on a frame
// over footage: time, CPU time and bytes; the drawing of the same frames, for
// the share of a frame's CPU that its PNG takes; and the deflate engines a band
// could be given, side by side.
#include <benchmark/benchmark.h>

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <time.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "bench/diagram.h"
#include "frames/image_writer.h"
#include "frames/runs_deflate.h"
#include "scene/scene.h"
#include "scene/scene_effect.h"
#include "emulator/host.h"
#include "emulator/worlds/owned_world.h"

namespace bench {
namespace {

enum Frame { diagramFrame, footageFrame };
enum Writer { libpngDefaults, oneThread, allCores };

scene::Scene sceneOf(Frame frame) {
    if (frame == diagramFrame)
        return scene::parseScene(sceneJson(maskDiagram(1000, frameWidth, frameHeight), 8), "diagram", ".", "diagram");
    return scene::loadScene(std::string(KNOTWISP_SOURCE_DIR) + "/examples/image-layer.json");
}
long frameNumberOf(Frame frame) { return frame == diagramFrame ? 0 : 8; }

const emulator::OwnedWorld& frameOf(Frame frame) {
    auto render = [](Frame f) {
        emulator::Host host(KNOTWISP_MODULE_PATH);
        scene::applyScene(host, sceneOf(f));
        return std::move(host.render(static_cast<A_long>(frameNumberOf(f))).output);
    };
    static const emulator::OwnedWorld diagram = render(diagramFrame), footage = render(footageFrame);
    return frame == diagramFrame ? diagram : footage;
}

// The CPU time of every thread of the process, the band threads among them.
double processSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A frame of a sequence drawn on one thread, as renderFrame draws it, without a file.
void drawFrame(benchmark::State& state) {
    const Frame frame = static_cast<Frame>(state.range(0));
    emulator::Host host(KNOTWISP_MODULE_PATH);
    host.services().setIterationThreads(1);
    scene::applyScene(host, sceneOf(frame));
    const A_long number = static_cast<A_long>(frameNumberOf(frame));
    if (host.render(number).err) state.SkipWithError("render failed");
    const double before = processSeconds();
    for (auto _ : state) {
        host.services().callLog().clear();
        emulator::RenderResult r = host.render(number);
        if (r.err) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(r.output.world().data);
    }
    state.counters["cpu"] = benchmark::Counter(processSeconds() - before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(drawFrame)->Arg(diagramFrame)->Arg(footageFrame)->ArgName("frame");

void writePng(benchmark::State& state) {
    const emulator::OwnedWorld& world = frameOf(static_cast<Frame>(state.range(0)));
    const std::string path = scratchFolder("png") + "/frame.png";
    const Writer writer = static_cast<Writer>(state.range(1));
    const frames::PngOptions options{writer == allCores ? cores() : 1, writer == libpngDefaults};
    const double before = processSeconds();
    for (auto _ : state) frames::writePng8(world.world(), path, options);
    state.counters["cpu"] = benchmark::Counter(processSeconds() - before, benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(writePng)
    ->ArgsProduct({{diagramFrame, footageFrame}, {libpngDefaults, oneThread, allCores}})
    ->ArgNames({"frame", "writer"})
    ->UseRealTime();

// The deflate engines a band could be given, on a frame's unfiltered rows cut
// into bands of the writer's size, each band a stream of its own.
// "igzip 1, runs" looks back 8 bytes at most, as far as a pixel of 16-bit channels;
// "runs" is the writer's own runs engine. igzip is here to be compared only: its
// bytes vary, now and then, with the address of its stream, so the writer does
// not use it.
enum Engine { zlib6, zlibRle1, igzip0, igzip1, igzip1Runs, igzip3, libdeflate1, libdeflate4, libdeflate6, runsEngine };

std::vector<std::vector<unsigned char>> bandsOf(Frame frame) {
    const PF_EffectWorld& w = frameOf(frame).world();
    const std::size_t stride = std::size_t(w.width) * 4 + 1, rowsPerBand = std::max<std::size_t>(1, (256 << 10) / stride);
    std::vector<std::vector<unsigned char>> bands;
    for (int y = 0; y < w.height; ++y) {
        if (y % rowsPerBand == 0) bands.emplace_back();
        std::vector<unsigned char>& band = bands.back();
        band.push_back(0);
        const PF_Pixel* row = emulator::worldRow<PF_Pixel>(w, y);
        for (int x = 0; x < w.width; ++x)
            for (A_u_char c : {row[x].red, row[x].green, row[x].blue, row[x].alpha}) band.push_back(c);
    }
    return bands;
}

std::size_t zlibBand(const std::vector<unsigned char>& in, std::vector<unsigned char>& out, int level, int strategy) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    out.resize(deflateBound(&z, in.size()));
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FULL_FLUSH);
    deflateEnd(&z);
    return z.total_out;
}

std::size_t igzipBand(const std::vector<unsigned char>& in, std::vector<unsigned char>& out, int level,
                      int windowBits = 0) {
    static thread_local std::unique_ptr<unsigned char[]> levelBuffer(new unsigned char[ISAL_DEF_LVL3_DEFAULT]);
    static thread_local isal_zstream z;
    out.resize(in.size() + in.size() / 16384 * 5 + 1024);
    isal_deflate_stateless_init(&z);
    z.level = static_cast<uint32_t>(level);
    z.level_buf = level ? levelBuffer.get() : nullptr;
    z.level_buf_size = level == 0 ? 0 : level == 1 ? ISAL_DEF_LVL1_DEFAULT : ISAL_DEF_LVL3_DEFAULT;
    z.flush = FULL_FLUSH;
    z.hist_bits = static_cast<uint16_t>(windowBits);
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = static_cast<uint32_t>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uint32_t>(out.size());
    return isal_deflate_stateless(&z) == COMP_OK ? z.total_out : 0;
}

std::size_t libdeflateBand(const std::vector<unsigned char>& in, std::vector<unsigned char>& out, int level) {
    static thread_local std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressors[] = {
        {libdeflate_alloc_compressor(1), libdeflate_free_compressor},
        {libdeflate_alloc_compressor(4), libdeflate_free_compressor},
        {libdeflate_alloc_compressor(6), libdeflate_free_compressor}};
    libdeflate_compressor* c = compressors[level == 1 ? 0 : level == 4 ? 1 : 2].get();
    out.resize(libdeflate_deflate_compress_bound(c, in.size()));
    return libdeflate_deflate_compress(c, in.data(), in.size(), out.data(), out.size());
}

void deflateBands(benchmark::State& state) {
    const std::vector<std::vector<unsigned char>> bands = bandsOf(static_cast<Frame>(state.range(0)));
    std::vector<unsigned char> out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& band : bands) switch (static_cast<Engine>(state.range(1))) {
                case zlib6: bytes += zlibBand(band, out, 6, Z_DEFAULT_STRATEGY); break;
                case zlibRle1: bytes += zlibBand(band, out, 1, Z_RLE); break;
                case igzip0: bytes += igzipBand(band, out, 0); break;
                case igzip1: bytes += igzipBand(band, out, 1); break;
                case igzip1Runs: bytes += igzipBand(band, out, 1, 3); break;
                case igzip3: bytes += igzipBand(band, out, 3); break;
                case libdeflate1: bytes += libdeflateBand(band, out, 1); break;
                case libdeflate4: bytes += libdeflateBand(band, out, 4); break;
                case libdeflate6: bytes += libdeflateBand(band, out, 6); break;
                case runsEngine: bytes += frames::deflateRuns(band.data(), band.size(), false).size(); break;
            }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(deflateBands)
    ->ArgsProduct({{diagramFrame, footageFrame}, {zlib6, zlibRle1, igzip0, igzip1, igzip1Runs, igzip3, libdeflate1, libdeflate4,
                    libdeflate6, runsEngine}})
    ->ArgNames({"frame", "engine"});

}  // namespace
}  // namespace bench
