// The 120-frame sequence through the command, at its default settings and at
// explicit --jobs x --threads; rsvg-convert drawing it 120 times, `cores` at a
// time; and how the CPU a frame takes rises when `cores` workers run together
// against one alone, beside the same for the bare floor.
#include "bench/sequence_bench.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "bench/bench_support.h"
#include "bench/diagram.h"

namespace bench {

std::vector<std::pair<int, int>> settingsGrid(int cores) {
    auto part = [cores](int n) { return std::max(1, (cores + n - 1) / n); };
    const std::set<std::pair<int, int>> grid = {
        {cores, 1}, {cores, 2}, {part(2), 1}, {part(2), 2}, {part(4), 4}};
    return {grid.rbegin(), grid.rend()};
}

int drawFloorFrames(int frames) {
    const Diagram d = maskDiagram(1000, frameWidth, frameHeight);
    for (int i = 0; i < frames; ++i) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, d.width, d.height);
        cairo_t* cr = cairo_create(surface);
        drawFloor(cr, d);
        cairo_surface_flush(surface);
        const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        if (!drawn) return 1;
    }
    return 0;
}

namespace {

struct SequenceFiles {
    std::string scene, svg, out;
};

// The diagram as a scene of `frames` frames and as an SVG file, written once each.
const SequenceFiles& sequenceFiles(int frames) {
    static std::map<int, SequenceFiles> made;
    SequenceFiles& f = made[frames];
    if (f.scene.empty()) {
        const std::string folder = scratchFolder("sequence-" + std::to_string(frames));
        const Diagram d = maskDiagram(1000, frameWidth, frameHeight);
        f = SequenceFiles{folder + "/diagram.json", folder + "/diagram.svg", folder + "/out"};
        writeText(f.scene, sceneJson(d, 8, frames));
        writeText(f.svg, diagramSvg(d));
    }
    return f;
}

// `knotwisp render` of the scene; jobs or threads 0 leave that option at its default.
std::vector<std::string> renderCommand(const SequenceFiles& f, int jobs, int threads) {
    std::vector<std::string> args = {commandPath(), "render", f.scene, "-o", f.out, "-q"};
    if (jobs > 0) args.insert(args.end(), {"--jobs", std::to_string(jobs)});
    if (threads > 0) args.insert(args.end(), {"--threads", std::to_string(threads)});
    return args;
}

void sequence(benchmark::State& state) {
    const SequenceFiles& f = sequenceFiles(sequenceFrames);
    const auto args = renderCommand(f, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        if (!runPrograms({args}, 1)) state.SkipWithError("the command failed");
}
void sequenceSettings(benchmark::internal::Benchmark* b) {
    b->Args({0, 0})->Args({1, 1});
    for (const auto& [jobs, threads] : settingsGrid(cores())) b->Args({jobs, threads});
}
BENCHMARK(sequence)->Apply(sequenceSettings)->ArgNames({"jobs", "threads"})->UseRealTime();

void peerSequence(benchmark::State& state) {
    if (!onPath("rsvg-convert")) {
        state.SkipWithError("rsvg-convert is not installed (librsvg2-bin)");
        return;
    }
    const SequenceFiles& f = sequenceFiles(sequenceFrames);
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < sequenceFrames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/peer_%04d.png", i);
        runs.push_back({"rsvg-convert", "-o", f.out + name, f.svg});
    }
    std::filesystem::create_directories(f.out);
    for (auto _ : state)
        if (!runPrograms(runs, cores())) state.SkipWithError("rsvg-convert failed");
}
BENCHMARK(peerSequence)->UseRealTime();

// The CPU, in milliseconds, of `runs` run `atOnce` at a time.
double cpuOf(const std::vector<std::vector<std::string>>& runs, int atOnce, benchmark::State& state) {
    double cpu = 0;
    if (!runPrograms(runs, atOnce, &cpu)) state.SkipWithError("a run failed");
    return cpu * 1e3;
}

// CPU of `processes` started together, each rendering `each` frames and then
// twice as many: the difference is the CPU of frames alone, what is left of the
// first the CPU of starting (of a process and its first frame's memory).
struct Split {
    double frame = 0, start = 0;
};
Split splitCpu(const std::function<std::vector<std::vector<std::string>>(int framesEach)>& runsFor, int processes, int each,
               benchmark::State& state) {
    const double once = cpuOf(runsFor(each), processes, state), twice = cpuOf(runsFor(2 * each), processes, state);
    Split s;
    s.frame = (twice - once) / (processes * each);
    s.start = (once - s.frame * processes * each) / processes;
    return s;
}

// Alone and together in each iteration, so that the two sides share the machine's load.
void setScaling(benchmark::State& state, const Split& alone, const Split& together) {
    state.counters["alone"] = alone.frame;
    state.counters["together"] = together.frame;
    state.counters["rise"] = alone.frame > 0 ? together.frame / alone.frame : 0;
    state.counters["startAlone"] = alone.start;
    state.counters["startTogether"] = together.start;
}

void scalingCommand(benchmark::State& state) {
    const int n = cores(), each = scalingFramesPerWorker;
    const SequenceFiles& f = sequenceFiles(2 * n * each);
    // --threads 1 on both sides: one thread a worker, as the floor draws. And
    // no huge pages on either: a worker alone takes them (frames/worker_environment.h),
    // and how long the kernel takes to find them varies so much from one start to
    // the next that it would drown the frames' figure.
    auto runs = [&f](int workers, int frames) {
        std::vector<std::string> args = {"env", "GLIBC_TUNABLES=glibc.malloc.hugetlb=0"};
        const std::vector<std::string> render = renderCommand(f, workers, 1);
        args.insert(args.end(), render.begin(), render.end());
        args.insert(args.end(), {"--frames", "0-" + std::to_string(frames - 1)});
        return std::vector<std::vector<std::string>>{args};
    };
    Split alone, together;
    for (auto _ : state) {
        alone = splitCpu([&](int frames) { return runs(1, frames); }, 1, each, state);
        together = splitCpu([&](int frames) { return runs(n, n * frames); }, n, each, state);
    }
    setScaling(state, alone, together);
}
BENCHMARK(scalingCommand)->UseRealTime()->Iterations(1);

std::string selfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

void scalingFloor(benchmark::State& state) {
    const int n = cores(), each = floorFramesPerProcess;
    auto runs = [](int processes, int frames) {
        const std::vector<std::string> run = {selfPath(), "--draw-floor", std::to_string(frames)};
        return std::vector<std::vector<std::string>>(static_cast<std::size_t>(processes), run);
    };
    Split alone, together;
    for (auto _ : state) {
        alone = splitCpu([&](int frames) { return runs(1, frames); }, 1, each, state);
        together = splitCpu([&](int frames) { return runs(n, frames); }, n, each, state);
    }
    setScaling(state, alone, together);
}
BENCHMARK(scalingFloor)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace bench
