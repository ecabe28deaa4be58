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

// Completion over time as its keyframes give it: after which frame it first
// rises above 0, and the frame from which it holds its last value.
struct CompletionCurve {
    double risesAfter = infinity;    // -infinity: above 0 before the first keyframe
    double settlesAt = -infinity;    // -infinity: it never changes

    explicit CompletionCurve(const std::vector<emulator::Keyframe>& keys, double constant) {
        if (keys.empty()) {
            if (constant > 0) risesAfter = -infinity;
            return;
        }
        if (keys.front().value.number > 0) {
            risesAfter = -infinity;
        } else {
            for (std::size_t j = 0; j + 1 < keys.size(); ++j)
                if (keys[j + 1].value.number > 0) {
                    risesAfter = keys[j].frame;
                    break;
                }
        }
        for (std::size_t j = keys.size() - 1; j >= 1; --j)
            if (keys[j].value.number != keys[j - 1].value.number) {
                settlesAt = keys[j].frame;
                break;
            }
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
    return static_cast<long>(std::floor((curve.risesAfter * step + delay) / step)) + 1;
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

}  // namespace

RevealTiming measureRevealTiming(emulator::Host& host, const Scene& scene) {
    emulator::HostServices& services = host.services();
    const long frame = scene.frames.first;
    const Reader read(services, scene, frame);
    const int completion = read.index("Animation > Completion");

    RevealTiming timing;
    timing.keyframes = services.params().keyframes(completion);
    timing.completion = timing.keyframes.empty() ? read.number("Animation > Completion")
                                                 : timing.keyframes.back().value.number;
    timing.stagger = read.number("Animation > Stagger (frames)");

    services.callLog().clear();
    const emulator::RenderResult rendered = host.render(static_cast<A_long>(frame));
    if (rendered.err)
        throw platform::RenderFailure(scene.label + ": frame " + std::to_string(frame) +
                            ": the effect failed to render: " + emulator::errorName(rendered.err));
    const A_long now = services.settings().timeBase.timeOfFrame(static_cast<A_long>(frame));
    std::vector<A_long> delays;
    for (const emulator::CallRecord& call : services.callLog().calls("checkout_param"))
        if (call.index == completion) delays.push_back(now - call.time);
    services.callLog().clear();

    // The geometry the effect was handed for that frame.
    std::vector<emulator::PathShape> shapes;
    const bool text = services.layer()->kind == emulator::LayerKind::Text;
    if (text) {
        shapes = services.geometry().textOutlines();
        timing.source = "text layer";
    } else {
        const auto id = static_cast<PF_PathID>(read.number("Mask"));
        const emulator::PathShape* mask =
            id ? services.geometry().mask(id, services.settings().downsampleX, services.settings().downsampleY)
               : nullptr;
        if (!mask) return timing;  // nothing drawn: the layer passes through
        shapes.push_back(*mask);
        timing.source = "mask " + std::to_string(id);
    }
    // The effect samples once per vertex it reads (a mask's end vertex too),
    // then once per text outline.
    std::vector<int> counts;
    int sampledVertices = 0;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const emulator::PathShape& shape = shapes[i];
        PathTiming path;
        path.name = (text ? "outline " + std::to_string(i + 1) : timing.source);
        path.segments = shape.segmentCount();
        // A mask's end vertex repeats vertex 0 on a closed path and is marked once.
        path.vertices = text ? path.segments : path.segments + (shape.reportedOpen() ? 1 : 0);
        sampledVertices += text ? path.segments : path.segments + 1;
        counts.push_back(text ? path.segments : path.segments + 1);
        timing.paths.push_back(path);
    }
    if (!read.on("Animation > Enable")) return timing;
    timing.state = timing.keyframes.empty() ? RevealTiming::State::Constant : RevealTiming::State::Animated;

    const std::size_t outlines = text ? shapes.size() : 0;
    if (delays.size() != static_cast<std::size_t>(sampledVertices) + outlines)
        throw platform::RenderFailure(scene.label + ": the effect checked out Completion " + std::to_string(delays.size()) +
                            " times for " + std::to_string(sampledVertices) + " vertices and " +
                            std::to_string(outlines) + " outlines; cannot tell which is which");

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
        for (int j = 0; j < counts[i]; ++j)
            positions.push_back({static_cast<int>(i), &shapes[i].vertices[j % shapes[i].vertices.size()]});
    if (reversed) std::reverse(positions.begin(), positions.end());

    // A vertex shows through its mark, or through handles where it has any.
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
    if (stroke && text)
        for (std::size_t j = 0; j < outlines; ++j) {
            const int drawn = reversed ? static_cast<int>(outlines - 1 - j) : static_cast<int>(j);
            elements.push_back({delays[sampledVertices + j], timing.perPath ? drawn : -1});
        }
    if (stroke && !text) elements.push_back({0, 0});  // a mask is stroked at the frame's own Completion

    const CompletionCurve curve(timing.keyframes, timing.completion);
    const A_long step = services.settings().timeBase.timeStep;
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
    return timing;
}

}  // namespace scene
