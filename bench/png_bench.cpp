// The PNG writer beside libpng at its defaults, on a diagram frame and on a frame
// over footage: time and bytes.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/bench_support.h"
#include "bench/diagram.h"
#include "frames/image_writer.h"
#include "scene/scene.h"
#include "scene/scene_effect.h"
#include "emulator/host.h"

namespace bench {
namespace {

enum Frame { diagramFrame, footageFrame };
enum Writer { libpngDefaults, oneThread, allCores };

const emulator::OwnedWorld& frameOf(Frame frame) {
    auto render = [](const scene::Scene& scene, long frameNumber) {
        emulator::Host host(KNOTWISP_MODULE_PATH);
        scene::applyScene(host, scene);
        return std::move(host.render(static_cast<A_long>(frameNumber)).output);
    };
    static const emulator::OwnedWorld diagram = render(
        scene::parseScene(sceneJson(maskDiagram(1000, frameWidth, frameHeight), 8), "diagram", ".", "diagram"), 0);
    static const emulator::OwnedWorld footage =
        render(scene::loadScene(std::string(KNOTWISP_SOURCE_DIR) + "/examples/image-layer.json"), 8);
    return frame == diagramFrame ? diagram : footage;
}

void writePng(benchmark::State& state) {
    const emulator::OwnedWorld& world = frameOf(static_cast<Frame>(state.range(0)));
    const std::string path = scratchFolder("png") + "/frame.png";
    const Writer writer = static_cast<Writer>(state.range(1));
    const frames::PngOptions options{writer == allCores ? cores() : 1, writer == libpngDefaults};
    for (auto _ : state) frames::writePng8(world.world(), path, options);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(writePng)
    ->ArgsProduct({{diagramFrame, footageFrame}, {libpngDefaults, oneThread, allCores}})
    ->ArgNames({"frame", "writer"})
    ->UseRealTime();

}  // namespace
}  // namespace bench
