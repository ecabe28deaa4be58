// The parameters as the host keeps them: the definitions the effect added (copied,
// as the host copies them) and each parameter's value or keyframes.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "hostapi/pf_records.h"

namespace emulator {

// A parameter's value: `number` carries slider, popup, checkbox and path values.
struct ParamValue {
    double number = 0;
    PF_Pixel color{};
};

// How a keyframe is arrived at (its in side) or left (its out side), as a
// compositing host keeps it. The segment from key A to key B leaves by A's out
// side and arrives by B's in side.
struct KeySide {
    enum class Kind { Linear, Ease, Hold };
    Kind kind = Kind::Linear;
    // An eased side: how far its handle reaches into the segment, as a fraction
    // of the segment's length (0.001 to 1), and the speed at the key in value
    // per frame (sliders; colours ease each channel to speed 0).
    double influence = 0;
    double speed = 0;
};

// The influence of "ease" alone, and the one a linear side is taken to have
// beside an eased side: a third of the segment (33.33 %).
constexpr double defaultInfluence = 1.0 / 3.0;

struct Keyframe {
    double frame;
    ParamValue value;
    KeySide in{};
    KeySide out{};
};

// One segment of a slider's curve, from (t0, v0) to (t1, v1) in frames: held
// at v0 until t1, a straight line, or the host's speed-and-influence cubic
// Bézier, whose control points are (t0 + x1·Δt, c1) and (t0 + x2·Δt, c2).
// A linear side beside an eased one is an eased side whose speed is the
// straight line's slope and whose influence is defaultInfluence, so its
// control point lies on the straight line; two linear sides are the line.
// A segment holds when A's out side (or B's in side) holds.
struct SegmentCurve {
    enum class Shape { Hold, Line, Bezier };
    Shape shape = Shape::Line;
    double t0 = 0, t1 = 0, v0 = 0, v1 = 0;
    double x1 = 0, x2 = 1, c1 = 0, c2 = 0;

    // The segment of a slider (or of one colour channel, `channel` 0 to 3 for
    // alpha, red, green, blue, whose eased sides have speed 0).
    static SegmentCurve between(const Keyframe& a, const Keyframe& b, int channel = -1);
    // The Bézier's parameter (0 to 1) at `frame`, solved from its time
    // polynomial; the time at a parameter; the value (unclamped) at a parameter.
    double parameterAt(double frame) const;
    double timeAt(double u) const;
    double valueAt(double u) const;
    // The value at `frame` between t0 and t1, unclamped.
    double at(double frame) const;
};

class ParamStore {
public:
    // Forgets every definition; the input layer is added again as index 0.
    void reset();

    // A host that offers no masks refuses a path parameter but keeps its slot, so
    // that every later index still names its parameter; the slot holds no mask
    // and none can be chosen in it. Kept across reset().
    void setOffersMasks(bool offers) { offersMasks_ = offers; }
    bool offersMasks() const { return offersMasks_; }

    enum class Addition { Added, RefusedSlotKept, BadIndex };
    // What add_param does with a definition: index -1 appends.
    Addition add(PF_ParamIndex index, const PF_ParamDef& def);

    int count() const { return static_cast<int>(entries_.size()); }
    const PF_ParamDef& definition(int index) const { return entries_.at(index).def; }

    // Holding one value drops the keyframes; keyframes are kept sorted by frame.
    void setValue(int index, ParamValue value);
    void setKeyframes(int index, std::vector<Keyframe> keyframes);
    int keyframeCount(int index) const { return static_cast<int>(entries_.at(index).keyframes.size()); }
    const std::vector<Keyframe>& keyframes(int index) const { return entries_.at(index).keyframes; }

    // A parameter whose stream the host reads `frames` late: every value of it
    // is the one at frame - frames. The time moves first; keyframes are then
    // interpolated as at any other time.
    void setTimeOffset(int index, double frames) { entries_.at(index).timeOffset = frames; }
    double timeOffset(int index) const { return entries_.at(index).timeOffset; }

    // Sliders and colours follow their keys' interpolation (linear, eased or
    // held; see SegmentCurve), held to the slider's valid range and to 0-255
    // per colour channel; the others hold until the next key; before the first
    // key and after the last the value holds. Any time, fractional frames too.
    ParamValue valueAt(int index, double frame) const;
    // The definition with its value member set to the value at `frame`.
    PF_ParamDef definitionAt(int index, double frame) const;

    static ParamValue defaultValue(const PF_ParamDef& def);
    static void applyValue(PF_ParamDef& def, const ParamValue& value);

private:
    struct Entry {
        PF_ParamDef def;
        ParamValue value;
        std::vector<Keyframe> keyframes;
        std::string names;  // owned copy of a popup's choices or a checkbox's label
        bool refused = false;  // a slot kept for a parameter this host does not offer
        double timeOffset = 0;  // frames
    };
    std::deque<Entry> entries_;
    bool offersMasks_ = true;
};

}  // namespace emulator
