#include "bench/ratio_table.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/sequence_rows.h"

namespace bench {
namespace {

std::function<bool(double)> atMost(double limit) {
    return [limit](double r) { return r <= limit; };
}
std::function<bool(double)> atLeast(double limit) {
    return [limit](double r) { return r >= limit; };
}
std::string limitText(const char* op, double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%s %.2f", op, v);
    return text;
}
Ratio most(std::string label, std::string num, std::string den, double limit) {
    return Ratio{std::move(label), std::move(num), std::move(den), limitText("<=", limit), atMost(limit)};
}
Ratio shown(std::string label, std::string num, std::string den) {
    return Ratio{std::move(label), std::move(num), std::move(den), "", nullptr};
}
// A figure printed as it is: no denominator.
Ratio count(std::string label, std::string num) { return Ratio{std::move(label), std::move(num), "", "", nullptr}; }

// Values are seconds (times and "#cpu" counters), bytes or counts; seconds print in milliseconds.
std::string valueText(const std::string& name, const Medians& m) {
    const auto it = m.find(name);
    if (it == m.end()) return "n/a";
    char text[32];
    const std::size_t counter = name.find('#');
    if (counter == std::string::npos || name.compare(counter, std::string::npos, "#cpu") == 0)
        std::snprintf(text, sizeof text, "%.2f ms", it->second * 1e3);
    else
        std::snprintf(text, sizeof text, "%.3g", it->second);
    return text;
}

}  // namespace

std::vector<Ratio> ratios(int cores) {
    std::vector<Ratio> rows;
    const double commandLimit = cores >= 8 ? 1.25 : 1.6;
    for (const char* n : {"1000", "10000"}) {
        const std::string cmd = std::string("commandFrame/vertices:") + n + "/real_time";
        const std::string floor = std::string("floorFrame/kind:") + (std::string(n) == "10000" ? "1" : "0") + "/height:1080";
        rows.push_back(most(std::string("command, ") + n + "-vertex frame / cairo floor", cmd, floor, commandLimit));
        const bool oneK = std::string(n) == "1000";
        if (oneK)
            rows.push_back(most("one fresh 1k frame / cairo floor run as a process", cmd,
                                "floorProcess/vertices:1000/real_time", 1.15));
        const std::string peer = std::string("peerFrame/vertices:") + n + "/real_time";
        const std::string peerLabel = std::string("command, ") + n + "-vertex frame / rsvg-convert";
        rows.push_back(oneK ? most(peerLabel, cmd, peer, 0.3) : shown(peerLabel, cmd, peer));
    }
    const char* names[] = {"8", "16", "32"};
    for (const char* stage : {"convert", "composite"}) {
        for (const char* depth : names) {
            const std::string base = std::string(stage) + "/depth:" + depth;
            const std::string copy = std::string("copyRows/depth:") + depth;
            const std::string what = std::string(stage == std::string("convert") ? "converter " : "composite ") +
                                     depth + "-bit";
            rows.push_back(most(what + ", diagram, 1 thread / memcpy", base + "/allcores:0/frame:1",
                                copy + "/allcores:0", 1.3));
            rows.push_back(most(what + ", full, 1 thread / memcpy", base + "/allcores:0/frame:0",
                                copy + "/allcores:0", 3.0));
            rows.push_back(most(what + ", diagram, all cores / memcpy", base + "/allcores:1/frame:1",
                                copy + "/allcores:1", 1.5));
            rows.push_back(most(what + ", full, all cores / memcpy", base + "/allcores:1/frame:0",
                                copy + "/allcores:1", 1.5));
        }
    }
    const char* kinds[] = {"1k-vertex mask", "10k-vertex mask", "text"};
    for (int height : {1080, 2160})
        for (int kind = 0; kind < 3; ++kind)
            for (const char* depth : names) {
                const std::string h = std::to_string(height), k = std::to_string(kind);
                const std::string label =
                    std::string("render, ") + kinds[kind] + ", " + h + "p, " + depth + "-bit, 1 thread / floor";
                const std::string num = "renderFrame/kind:" + k + "/height:" + h + "/depth:" + depth;
                const std::string den = "floorFrame/kind:" + k + "/height:" + h;
                const bool targeted = height == 1080 && kind < 2 && depth != std::string("16");
                rows.push_back(targeted ? most(label, num, den, depth == std::string("8") ? 1.35 : 1.6)
                                        : shown(label, num, den));
            }
    for (const char* depth : names)
        rows.push_back(count(std::string("host full-frame passes per frame, 1k-vertex mask, 1080p, ") + depth + "-bit",
                             std::string("renderFrame/kind:0/height:1080/depth:") + depth + "#passes"));
    rows.push_back(most("PNG, diagram, all cores / libpng defaults", "writePng/frame:0/writer:2/real_time",
                        "writePng/frame:0/writer:0/real_time", 0.15));
    rows.push_back(most("PNG, diagram, 1 thread / libpng defaults", "writePng/frame:0/writer:1/real_time",
                        "writePng/frame:0/writer:0/real_time", 0.5));
    rows.push_back(shown("PNG, footage, all cores / libpng defaults", "writePng/frame:1/writer:2/real_time",
                         "writePng/frame:1/writer:0/real_time"));
    rows.push_back(most("PNG bytes, diagram / libpng defaults", "writePng/frame:0/writer:2/real_time#bytes",
                        "writePng/frame:0/writer:0/real_time#bytes", 1.1));
    rows.push_back(most("PNG bytes, footage / libpng defaults", "writePng/frame:1/writer:2/real_time#bytes",
                        "writePng/frame:1/writer:0/real_time#bytes", 1.1));
    rows.push_back(most("PNG CPU, diagram, all cores / its drawing's CPU", "writePng/frame:0/writer:2/real_time#cpu",
                        "drawFrame/frame:0#cpu", 0.3));
    rows.push_back(shown("PNG CPU, footage, all cores / its drawing's CPU", "writePng/frame:1/writer:2/real_time#cpu",
                         "drawFrame/frame:1#cpu"));
    for (const char* frame : {"0", "1"}) {
        const std::string base = std::string("deflateBands/frame:") + frame + "/engine:";
        const std::string what = std::string(frame == std::string("0") ? "diagram" : "footage");
        const char* engines[] = {"zlib 6",       "zlib 1 RLE",   "igzip 0",     "igzip 1",     "igzip 1, runs",
                                 "igzip 3",      "libdeflate 1", "libdeflate 4", "libdeflate 6", "runs"};
        for (int e = 1; e < 10; ++e) {
            const std::string name = base + std::to_string(e);
            rows.push_back(shown("band deflate, " + what + ", " + engines[e] + " / zlib 6", name, base + "0"));
            rows.push_back(shown("  bytes", name + "#bytes", base + "0#bytes"));
        }
    }
    rows.push_back(most("render 10k-vertex / 1k-vertex (linear)", "renderFrame/kind:1/height:1080/depth:8",
                        "renderFrame/kind:0/height:1080/depth:8", 11));
    rows.push_back(shown("command 10k-vertex / 1k-vertex", "commandFrame/vertices:10000/real_time",
                         "commandFrame/vertices:1000/real_time"));
    const double speedUp = 0.7 * std::min(cores, 8);
    rows.push_back(Ratio{"demo, --jobs 1 / --jobs cores (speed-up)", "commandDemo/allcores:0/real_time",
                         "commandDemo/allcores:1/real_time", limitText(">=", speedUp), atLeast(speedUp)});
    rows.push_back(most("demo as mov / as PNG sequence, all cores", "demoAs/mov/real_time", "demoAs/png/real_time", 1.2));
    for (const char* clip : {"webm", "mp4", "gif"})
        rows.push_back(most(std::string("demo as ") + clip + " / as PNG sequence, all cores",
                            std::string("demoAs/") + clip + "/real_time", "demoAs/png/real_time", 2));
    rows.push_back(most("peak resident, 4K float frame / worlds and surfaces", "commandMemory/real_time#peak",
                        "commandMemory/real_time#needed", 1.15));
    for (Ratio& r : sequenceRatios(cores)) rows.push_back(std::move(r));
    rows.push_back(shown("studio probe, 64 slow clients / none", "studioProbe/slow:64/real_time",
                         "studioProbe/slow:0/real_time"));
    rows.push_back(most("studio growth, 256 MiB chunked body / 16 MB", "studioChunkedBody/real_time#grown",
                        "studioChunkedBody/real_time#allowed", 1.0));
    return rows;
}

void printTable(std::ostream& out, const std::vector<Ratio>& rows, const Medians& medians, int cores) {
    char line[256];
    std::snprintf(line, sizeof line, "Knotwisp benchmarks: medians of repetitions, ratios within one run, %d cores\n",
                  cores);
    out << line;
    std::snprintf(line, sizeof line, "%-62s %12s %12s %8s %9s %s\n", "ratio", "numerator", "denominator", "value",
                  "target", "");
    out << line;
    int met = 0, targeted = 0;
    for (const Ratio& r : rows) {
        const auto n = medians.find(r.numerator), d = medians.find(r.denominator);
        const bool alone = r.denominator.empty();
        const bool known = n != medians.end() && (alone || (d != medians.end() && d->second > 0));
        const double value = !known ? 0 : alone ? n->second : n->second / d->second;
        char valueText8[16] = "n/a";
        if (known) std::snprintf(valueText8, sizeof valueText8, "%.3f", value);
        const char* verdict = "";
        if (r.met) {
            ++targeted;
            const bool ok = known && r.met(value);
            met += ok;
            verdict = !known ? "not measured" : ok ? "met" : "NOT MET";
        }
        const std::string note = r.assumesEightCores && cores < 8 ? std::string(verdict) + " (target assumes 8 cores)" : verdict;
        std::snprintf(line, sizeof line, "%-62s %12s %12s %8s %9s %s\n", r.label.c_str(),
                      valueText(r.numerator, medians).c_str(),
                      alone ? "" : valueText(r.denominator, medians).c_str(), valueText8,
                      r.target.c_str(), note.c_str());
        out << line;
    }
    std::snprintf(line, sizeof line, "%d of %d targets met\n", met, targeted);
    out << line;
}

}  // namespace bench
