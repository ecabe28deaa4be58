// Runs every benchmark with repetitions and prints the table of ratios of their
// medians. Google Benchmark's own flags pass through (e.g. --benchmark_filter).
#include <benchmark/benchmark.h>

#include <iostream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/diagram.h"
#include "bench/ratio_table.h"
#include "bench/sequence_bench.h"
#include "bench/sequence_rows.h"

namespace {

// Keeps the medians and reports progress, one benchmark a line, on standard error.
class MedianReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name != "median") continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            if (!run.run_name.time_type.empty()) name += "/" + run.run_name.time_type;
            if (run.error_occurred) {
                std::cerr << "  " << name << ": " << run.error_message << "\n";
                continue;
            }
            medians[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [counter, value] : run.counters) medians[name + "#" + counter] = value;
            std::cerr << "  " << name << "\n";
        }
    }
    bench::Medians medians;
};

}  // namespace

int main(int argc, char** argv) {
    // --write-diagram FOLDER VERTICES: the scene and SVG file of a mask diagram, for the peer script.
    if (argc == 4 && std::string(argv[1]) == "--write-diagram") {
        const bench::Diagram d = bench::maskDiagram(std::stoi(argv[3]), bench::frameWidth, bench::frameHeight);
        bench::writeText(std::string(argv[2]) + "/diagram.json", bench::sceneJson(d, 8));
        bench::writeText(std::string(argv[2]) + "/diagram.svg", bench::diagramSvg(d));
        return 0;
    }
    // --draw-floor FRAMES: the floor's drawing as a process, for the scaling figure.
    if (argc == 3 && std::string(argv[1]) == "--draw-floor") return bench::drawFloorFrames(std::stoi(argv[2]));
    std::vector<char*> args(argv, argv + argc);
    // Repetitions of all benchmarks interleaved in random order, so that a ratio's two
    // sides are sampled over the same stretch of a shared machine's changing load.
    std::string repetitions = "--benchmark_repetitions=5", aggregates = "--benchmark_report_aggregates_only=true",
                minTime = "--benchmark_min_time=0.2", interleaved = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), aggregates.data(), minTime.data(), interleaved.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::addSequenceMedians(reporter.medians, bench::cores());
    bench::printTable(std::cout, bench::ratios(bench::cores()), reporter.medians, bench::cores());
    benchmark::Shutdown();
    return 0;
}
