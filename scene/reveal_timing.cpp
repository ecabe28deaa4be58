#include "scene/reveal_timing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/input_error.h"
#include "scene/param_describe.h"
#include "scene/param_paths.h"
#include "emulator/layers/layer.h"
#include "emulator/layers/layer_geometry.h"

namespace scene {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The roots of a·u² + b·u + c strictly between 0 and 1, in order (none when
// it is zero throughout).
std::vector<double> rootsWithin(double a, double b, double c) {
    std::vector<double> roots;
    const auto keep = [&](double u) {
        if (u > 0 && u < 1) roots.push_back(u);
    };
    if (a == 0) {
        if (b != 0) keep(-c / b);
    } else {
        const double d = b * b - 4 * a * c;
        if (d >= 0) {
            // The root of the larger magnitude first, the other from it, so neither cancels.
            const double q = -0.5 * (b + std::copysign(std::sqrt(d), b));
            keep(q / a);
            if (q != 0) keep(c / q);
        }
    }
    std::sort(roots.begin(), roots.end());
    return roots;
}

// Completion over time as its keyframes give it: after which frame it first
// rises above 0 (or at which, `risesAtKey`, where a held 0 changes at a key),
// and the frame from which it holds its last value. Each segment is the
// curve the host interpolates (emulator::SegmentCurve), held to 0-100.
struct CompletionCurve {
    double risesAfter = infinity;    // -infinity: above 0 before the first keyframe
    bool risesAtKey = false;
    double settlesAt = -infinity;    // -infinity: it never changes

    CompletionCurve(const std::vector<emulator::Keyframe>& keys, double constant, double min, double max) {
        if (keys.empty()) {
            if (constant > 0) risesAfter = -infinity;
            return;
        }
        if (keys.front().value.number > 0) {
            risesAfter = -infinity;
        } else {
            for (std::size_t j = 0; j + 1 < keys.size(); ++j)
                if (rises(emulator::SegmentCurve::between(keys[j], keys[j + 1]))) break;
        }
        for (std::size_t j = keys.size() - 1; j >= 1; --j)
            if (settles(emulator::SegmentCurve::between(keys[j - 1], keys[j]), min, max)) break;
    }

private:
    // Whether a segment that starts at 0 rises above it, and where.
    bool rises(const emulator::SegmentCurve& c) {
        if (c.shape == emulator::SegmentCurve::Shape::Hold) {
            if (c.v1 <= 0) return false;
            risesAfter = c.t1, risesAtKey = true;
            return true;
        }
        // From v0 = 0 the value is u·Q(u), Q = 3(1-u)²c1 + 3(1-u)u·c2 + u²·v1:
        // it first exceeds 0 where Q first turns positive.
        const double a = 3 * c.c1 - 3 * c.c2 + c.v1, b = -6 * c.c1 + 3 * c.c2, k = 3 * c.c1;
        const auto q = [&](double u) { return (a * u + b) * u + k; };
        std::vector<double> bounds{0};
        for (double r : rootsWithin(a, b, k)) bounds.push_back(r);
        bounds.push_back(1);
        for (std::size_t i = 0; i + 1 < bounds.size(); ++i)
            if (q((bounds[i] + bounds[i + 1]) / 2) > 0) {
                risesAfter = c.timeAt(bounds[i]);
                return true;
            }
        return false;
    }

    // Whether a segment changes the value, ending at the last value v1, and
    // from where it holds v1: at t1, or earlier where the curve runs past the
    // slider's range onto v1 and stays there.
    bool settles(const emulator::SegmentCurve& c, double min, double max) {
        if (c.shape == emulator::SegmentCurve::Shape::Hold) {
            if (c.v0 == c.v1) return false;
            settlesAt = c.t1;
            return true;
        }
        // value - v1 = (1-u)·R(u), R = (1-u)²d0 + 3(1-u)u·d1 + 3u²·d2.
        const double d0 = c.v0 - c.v1, d1 = c.c1 - c.v1, d2 = c.c2 - c.v1;
        const double a = d0 - 3 * d1 + 3 * d2, b = -2 * d0 + 3 * d1, k = d0;
        const auto r = [&](double u) { return (a * u + b) * u + k; };
        const auto holdsLast = [&](double u) {
            const double v = r(u);
            return v == 0 || (c.v1 >= max && v > 0) || (c.v1 <= min && v < 0);
        };
        std::vector<double> bounds{0};
        for (double root : rootsWithin(a, b, k)) bounds.push_back(root);
        bounds.push_back(1);
        double from = 1;
        for (std::size_t i = bounds.size() - 1; i >= 1 && holdsLast((bounds[i - 1] + bounds[i]) / 2); --i)
            from = bounds[i - 1];
        if (from == 0) return false;  // the whole segment holds v1
        settlesAt = from == 1 ? c.t1 : c.timeAt(from);
        return true;
    }
};

// One thing the effect times: a vertex's marks or an outline's stroke, which
// samples Completion `delay` time units before the frame it renders.
struct Element {
    A_long delay = 0;
    int path = -1;  // into the paths, or -1 when unknown
};

long startFrame(const CompletionCurve& curve, A_long delay, A_long step) {
    if (curve.risesAfter == -infinity) return showsFromStart;
    if (curve.risesAfter == infinity) return never;
    const double at = (curve.risesAfter * step + delay) / step;
    return curve.risesAtKey ? static_cast<long>(std::ceil(at)) : static_cast<long>(std::floor(at)) + 1;
}

long completeFrame(const CompletionCurve& curve, A_long delay, A_long step) {
    if (curve.settlesAt == -infinity) return neverChanges;
    return static_cast<long>(std::ceil((curve.settlesAt * step + delay) / step));
}

class Reader {
public:
    Reader(emulator::HostServices& services, const Scene& scene, long frame)
        : store_(services.params()), scene_(scene), frame_(static_cast<double>(frame)) {}

    int index(const std::string& path) const {
        const int i = paramIndex(store_, path);
        if (i < 0) throw platform::RenderFailure(scene_.label + ": the effect has no parameter \"" + path + "\" to time by");
        return i;
    }
    double number(const std::string& path) const { return store_.valueAt(index(path), frame_).number; }
    bool on(const std::string& path) const { return number(path) != 0; }
    std::string choice(const std::string& path) const {
        const int i = index(path);
        const auto choices = popupChoices(store_.definition(i));
        const int v = static_cast<int>(store_.valueAt(i, frame_).number);
        return v >= 1 && v <= static_cast<int>(choices.size()) ? choices[v - 1] : std::string();
    }

private:
    const emulator::ParamStore& store_;
    const Scene& scene_;
    double frame_;
};

// Completion's keyframes and value, and the stagger, as the instance holds them.
RevealTiming settingsOf(const emulator::ParamStore& store, const Reader& read, int completion) {
    RevealTiming timing;
    timing.keyframes = store.keyframes(completion);
    timing.completion = timing.keyframes.empty() ? read.number("Animation > Completion")
                                                 : timing.keyframes.back().value.number;
    timing.stagger = read.number("Animation > Stagger (frames)");
    return timing;
}

// How long before the frame each of the effect's Completion check-outs reads,
// in check-out order, the host's own late reading of the stream included.
std::vector<A_long> completionDelays(emulator::Host& host, const Scene& scene, int completion, long frame) {
    emulator::HostServices& services = host.services();
    services.callLog().clear();
    const emulator::RenderResult rendered = host.render(static_cast<A_long>(frame));
    if (rendered.err)
        throw platform::RenderFailure(scene.label + ": frame " + std::to_string(frame) +
                                      ": the effect failed to render: " + emulator::errorName(rendered.err));
    const emulator::TimeBase& base = services.settings().timeBase;
    const A_long now = base.timeOfFrame(static_cast<A_long>(frame));
    const auto late = static_cast<A_long>(std::llround(services.params().timeOffset(completion) * base.timeStep));
    std::vector<A_long> delays;
    for (const emulator::CallRecord& call : services.callLog().calls("checkout_param"))
        if (call.index == completion) delays.push_back(now - call.time + late);
    services.callLog().clear();
    return delays;
}

// The geometry the effect was handed for the frame: the text's outlines, or
// the chosen mask (none when the layer passes through).
std::vector<emulator::PathShape> drawnShapes(emulator::HostServices& services, const Reader& read, bool text,
                                             RevealTiming& timing) {
    if (text) {
        timing.source = "text layer";
        return services.geometry().textOutlines();
    }
    const auto id = static_cast<PF_PathID>(read.number("Mask"));
    const emulator::PathShape* mask =
        id ? services.geometry().mask(id, services.settings().downsampleX, services.settings().downsampleY) : nullptr;
    if (!mask) return {};
    timing.source = "mask " + std::to_string(id);
    return {*mask};
}

// One row per path; returns how many times the effect samples each path's
// vertices (a mask's end vertex too).
std::vector<int> addPathRows(const std::vector<emulator::PathShape>& shapes, bool text, RevealTiming& timing) {
    std::vector<int> sampled;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const emulator::PathShape& shape = shapes[i];
        PathTiming path;
        path.name = (text ? "outline " + std::to_string(i + 1) : timing.source);
        path.segments = shape.segmentCount();
        // A mask's end vertex repeats vertex 0 on a closed path and is marked once.
        path.vertices = text ? path.segments : path.segments + (shape.reportedOpen() ? 1 : 0);
        sampled.push_back(text ? path.segments : path.segments + 1);
        timing.paths.push_back(path);
    }
    return sampled;
}

// What shows of the drawing, each with the delay it samples Completion at:
// a vertex through its mark, or through handles where it has any; an outline
// or a mask through its stroke.
std::vector<Element> shownElements(const std::vector<emulator::PathShape>& shapes, const std::vector<int>& sampled,
                                   const std::vector<A_long>& delays, const Reader& read, bool text, A_long late,
                                   RevealTiming& timing) {
    // Which vertex each sample times: vertices in path order, reversed by
    // Reverse; outline slot j strokes the outline the order puts at j.
    const std::string order = read.choice("Animation > Order Modifier");
    const bool reversed = order == "Reverse";
    timing.perPath = !(text && order == "Random" && shapes.size() > 1);
    struct Position {
        int path;
        const PF_PathVertex* vertex;
    };
    std::vector<Position> positions;
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (int j = 0; j < sampled[i]; ++j)
            positions.push_back({static_cast<int>(i), &shapes[i].vertices[j % shapes[i].vertices.size()]});
    if (reversed) std::reverse(positions.begin(), positions.end());

    const bool vertexMarks = read.choice("Vertices > Style") != "None";
    const bool handles = read.on("Handles > Enable");
    const bool stroke = read.on("Original Path > Enable") && read.on("Original Path > Animate");
    std::size_t marked = 0;
    for (const PathTiming& p : timing.paths) marked += static_cast<std::size_t>(p.vertices);
    std::vector<Element> elements;
    for (std::size_t k = 0; k < marked; ++k) {
        const PF_PathVertex& v = *positions[k].vertex;
        const bool hasHandle = v.tan_in_x != v.x || v.tan_in_y != v.y || v.tan_out_x != v.x || v.tan_out_y != v.y;
        if (vertexMarks || (handles && hasHandle)) elements.push_back({delays[k], timing.perPath ? positions[k].path : -1});
    }
    const std::size_t outlines = text ? shapes.size() : 0;
    const std::size_t sampledVertices = positions.size();
    if (stroke && text)
        for (std::size_t j = 0; j < outlines; ++j) {
            const int drawn = reversed ? static_cast<int>(outlines - 1 - j) : static_cast<int>(j);
            elements.push_back({delays[sampledVertices + j], timing.perPath ? drawn : -1});
        }
    // A mask is stroked at the Completion of the frame as the host hands it in.
    if (stroke && !text) elements.push_back({late, 0});
    return elements;
}

// Each element's first showing and final frames, gathered per path and for
// the whole; Completion's curve is held to its valid range.
void timeElements(const std::vector<Element>& elements, A_long step, const PF_FloatSliderDef& range,
                  RevealTiming& timing) {
    const CompletionCurve curve(timing.keyframes, timing.completion, range.valid_min, range.valid_max);
    for (const Element& e : elements) {
        const long start = startFrame(curve, e.delay, step);
        const long complete = completeFrame(curve, e.delay, step);
        timing.start = std::min(timing.start, start);
        timing.complete = std::max(timing.complete, complete);
        if (e.path < 0) continue;
        PathTiming& p = timing.paths[e.path];
        p.start = std::min(p.start, start);
        p.complete = std::max(p.complete, complete);
    }
}

}  // namespace

RevealTiming measureRevealTiming(emulator::Host& host, const Scene& scene) {
    emulator::HostServices& services = host.services();
    const long frame = scene.frames.first;
    const Reader read(services, scene, frame);
    const int completion = read.index("Animation > Completion");
    RevealTiming timing = settingsOf(services.params(), read, completion);
    const std::vector<A_long> delays = completionDelays(host, scene, completion, frame);

    const bool text = services.layer()->kind == emulator::LayerKind::Text;
    const std::vector<emulator::PathShape> shapes = drawnShapes(services, read, text, timing);
    if (timing.source.empty()) return timing;  // nothing drawn: the layer passes through
    const std::vector<int> sampled = addPathRows(shapes, text, timing);
    if (!read.on("Animation > Enable")) return timing;
    timing.state = timing.keyframes.empty() ? RevealTiming::State::Constant : RevealTiming::State::Animated;

    std::size_t sampledVertices = 0;
    for (const int n : sampled) sampledVertices += static_cast<std::size_t>(n);
    const std::size_t outlines = text ? shapes.size() : 0;
    if (delays.size() != sampledVertices + outlines)
        throw platform::RenderFailure(scene.label + ": the effect checked out Completion " + std::to_string(delays.size()) +
                                      " times for " + std::to_string(sampledVertices) + " vertices and " +
                                      std::to_string(outlines) + " outlines; cannot tell which is which");

    const emulator::TimeBase& base = services.settings().timeBase;
    const auto late = static_cast<A_long>(std::llround(services.params().timeOffset(completion) * base.timeStep));
    timeElements(shownElements(shapes, sampled, delays, read, text, late, timing), base.timeStep,
                 services.params().definition(completion).u.fs_d, timing);
    return timing;
}

}  // namespace scene
