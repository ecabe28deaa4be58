// The built-in demo rendered on all cores as a PNG sequence and as each clip
// format ffmpeg encodes, so that the clips' cost is seen against the frames'.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

namespace bench {
namespace {

void demoAs(benchmark::State& state, const char* format) {
    if (std::string(format) != "png" && !onPath("ffmpeg")) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    const std::string out = scratchFolder(std::string("demo-") + format);
    const std::string jobs = std::to_string(cores());
    for (auto _ : state)
        if (!runProgram({commandPath(), "render", "-o", out, "--format", format, "--jobs", jobs, "-q"}))
            state.SkipWithError("the command failed");
}
BENCHMARK_CAPTURE(demoAs, png, "png")->UseRealTime();
BENCHMARK_CAPTURE(demoAs, mov, "mov")->UseRealTime();
BENCHMARK_CAPTURE(demoAs, webm, "webm")->UseRealTime();
BENCHMARK_CAPTURE(demoAs, mp4, "mp4")->UseRealTime();
BENCHMARK_CAPTURE(demoAs, gif, "gif")->UseRealTime();

}  // namespace
}  // namespace bench
