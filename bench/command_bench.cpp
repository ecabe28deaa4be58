// The knotwisp command as a user runs it, each run a fresh process that writes
// its frames; and the peer, rsvg-convert, drawing the same diagram from an SVG file.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "bench/diagram.h"

#include <map>
#include <tuple>

namespace bench {
namespace {

// A scene and the matching SVG file for a mask of `vertices`, written once.
struct DiagramFiles {
    std::string scene, svg, out;
};

const DiagramFiles& filesFor(int vertices, int height, int depth) {
    static std::map<std::tuple<int, int, int>, DiagramFiles> made;
    DiagramFiles& f = made[{vertices, height, depth}];
    if (f.scene.empty()) {
        const std::string folder = scratchFolder("diagram-" + std::to_string(vertices) + "-" + std::to_string(height) +
                                                 "-" + std::to_string(depth));
        const Diagram d = maskDiagram(vertices, height * 16 / 9, height);
        f = DiagramFiles{folder + "/diagram.json", folder + "/diagram.svg", folder + "/out"};
        writeText(f.scene, sceneJson(d, depth));
        writeText(f.svg, diagramSvg(d));
    }
    return f;
}

void commandFrame(benchmark::State& state) {
    const DiagramFiles& f = filesFor(static_cast<int>(state.range(0)), 1080, 8);
    for (auto _ : state)
        if (!runProgram({commandPath(), "render", f.scene, "-o", f.out, "--jobs", "1", "-q"}))
            state.SkipWithError("the command failed");
}
BENCHMARK(commandFrame)->Arg(1000)->Arg(10000)->ArgName("vertices")->UseRealTime();

// The floor of a frame as a process: the bare cairo calls of the same diagram
// and a PNG file of it, started and timed as the command is.
void floorProcess(benchmark::State& state) {
    const DiagramFiles& f = filesFor(static_cast<int>(state.range(0)), 1080, 8);
    for (auto _ : state)
        if (!runProgram({KNOTWISP_FLOOR_PATH, std::to_string(state.range(0)), "1080", f.out + "-floor.png"}))
            state.SkipWithError("the floor program failed");
}
BENCHMARK(floorProcess)->Arg(1000)->ArgName("vertices")->UseRealTime();

void peerFrame(benchmark::State& state) {
    if (!onPath("rsvg-convert")) {
        state.SkipWithError("rsvg-convert is not installed (librsvg2-bin)");
        return;
    }
    const DiagramFiles& f = filesFor(static_cast<int>(state.range(0)), 1080, 8);
    for (auto _ : state)
        if (!runProgram({"rsvg-convert", "-o", f.out + ".png", f.svg})) state.SkipWithError("rsvg-convert failed");
}
BENCHMARK(peerFrame)->Arg(1000)->Arg(10000)->ArgName("vertices")->UseRealTime();

// The built-in demo, 48 frames, on one worker or one per core.
void commandDemo(benchmark::State& state) {
    const std::string out = scratchFolder("demo");
    const std::string jobs = std::to_string(state.range(0) ? cores() : 1);
    for (auto _ : state)
        if (!runProgram({commandPath(), "render", "-o", out, "--jobs", jobs, "-q"}))
            state.SkipWithError("the command failed");
}
BENCHMARK(commandDemo)->Arg(0)->Arg(1)->ArgName("allcores")->UseRealTime();

// Peak resident size of one 3840 x 2160 float frame against the bytes of the
// worlds (input, output, temporary) and surfaces (three) it must hold.
void commandMemory(benchmark::State& state) {
    const DiagramFiles& f = filesFor(1000, 2160, 32);
    long peak = 0;
    for (auto _ : state)
        if (!runProgram({commandPath(), "render", f.scene, "-o", f.out, "--jobs", "1", "-q"}, &peak))
            state.SkipWithError("the command failed");
    const double pixels = 3840.0 * 2160.0;
    state.counters["peak"] = static_cast<double>(peak);
    state.counters["needed"] = pixels * (3 * 16 + 3 * 4);
}
BENCHMARK(commandMemory)->UseRealTime();

}  // namespace
}  // namespace bench
