#include "emulator/param_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace emulator {

void ParamStore::reset() {
    entries_.clear();
    PF_ParamDef layer{};
    layer.param_type = PF_Param_LAYER;
    std::strcpy(layer.name, "Layer");
    entries_.push_back({layer, {}, {}, {}});
}

ParamStore::Addition ParamStore::add(PF_ParamIndex index, const PF_ParamDef& def) {
    // count() includes the layer, so after a reset the first parameter added gets index 1; a bad
    // index changes nothing.
    if (index != -1 && index != count()) return Addition::BadIndex;
    // The starting value is the definition's value member, not its dephault.
    Entry entry{def, defaultValue(def), {}, {}};
    if (def.param_type == PF_Param_PATH && !offersMasks_) {
        entry.refused = true;
        entry.def.u.path_d.path_id = 0;
        entry.value = {};
    }
    entry.def.name[sizeof(entry.def.name) - 1] = '\0';
    entries_.push_back(std::move(entry));
    Entry& e = entries_.back();
    // The host keeps its own copy of the strings the definition points at.
    if (def.param_type == PF_Param_POPUP && def.u.pd.u.namesptr) {
        // The pointer is taken from the string already in the deque, whose elements push_back does
        // not move; in a moved entry a short string's characters would change address.
        e.names = def.u.pd.u.namesptr;
        e.def.u.pd.u.namesptr = e.names.c_str();
    } else if (def.param_type == PF_Param_CHECKBOX && def.u.bd.u.nameptr) {
        e.names = def.u.bd.u.nameptr;
        e.def.u.bd.u.nameptr = e.names.c_str();
    }
    return e.refused ? Addition::RefusedSlotKept : Addition::Added;
}

void ParamStore::setValue(int index, ParamValue value) {
    Entry& e = entries_.at(index);
    if (e.refused) return;  // nothing can be chosen in it
    e.value = value;
    e.keyframes.clear();
}

void ParamStore::setKeyframes(int index, std::vector<Keyframe> keyframes) {
    Entry& e = entries_.at(index);
    if (e.refused) return;
    // Stable, so keyframes on the same frame keep the order they were given in.
    std::stable_sort(keyframes.begin(), keyframes.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.frame < b.frame; });
    e.keyframes = std::move(keyframes);
    // Stays as the held value if a later call passes an empty list.
    if (!e.keyframes.empty()) e.value = e.keyframes.front().value;
}

namespace {

bool interpolates(PF_ParamType type) { return type == PF_Param_FLOAT_SLIDER || type == PF_Param_COLOR; }

// A stored number as the host's A_long: truncated, held to its range, not-a-number as 0.
A_long toLong(double v) {
    using Limits = std::numeric_limits<A_long>;
    // Casting a double outside the integer's range is undefined, so not-a-number and the limits
    // are handled before the cast; 2.7 becomes 2 and -2.7 becomes -2.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(Limits::max())) return Limits::max();
    if (v <= static_cast<double>(Limits::min())) return Limits::min();
    return static_cast<A_long>(v);
}

A_u_char mixByte(A_u_char a, A_u_char b, double t) {
    // The difference is an int and may be negative: from 200 to 100 at t 0.25 gives 175.
    return static_cast<A_u_char>(std::lround(a + (b - a) * t));
}

double channelOf(const ParamValue& v, int channel) {
    switch (channel) {
        case 0: return v.color.alpha;
        case 1: return v.color.red;
        case 2: return v.color.green;
        case 3: return v.color.blue;
        default: return v.number;
    }
}

// One cubic Bézier coordinate.
double bezier(double p0, double p1, double p2, double p3, double u) {
    const double m = 1 - u;
    return m * m * m * p0 + 3 * m * m * u * p1 + 3 * m * u * u * p2 + u * u * u * p3;
}

// A side's influence as a fraction, held to 0-1 (not-a-number as the default).
double influenceOf(const KeySide& side) {
    if (side.kind != KeySide::Kind::Ease) return defaultInfluence;
    if (std::isnan(side.influence)) return defaultInfluence;
    return std::clamp(side.influence, 0.0, 1.0);
}

bool held(const Keyframe& a, const Keyframe& b) {
    return a.out.kind == KeySide::Kind::Hold || b.in.kind == KeySide::Kind::Hold;
}

bool straight(const Keyframe& a, const Keyframe& b) {
    return a.out.kind == KeySide::Kind::Linear && b.in.kind == KeySide::Kind::Linear;
}

}  // namespace

SegmentCurve SegmentCurve::between(const Keyframe& a, const Keyframe& b, int channel) {
    SegmentCurve c;
    c.t0 = a.frame;
    c.t1 = b.frame;
    c.v0 = channelOf(a.value, channel);
    c.v1 = channelOf(b.value, channel);
    const double rise = c.v1 - c.v0;
    if (held(a, b)) {
        c.shape = Shape::Hold;
        c.x1 = 0, c.x2 = 1, c.c1 = c.v0, c.c2 = c.v0;
        return c;
    }
    c.shape = straight(a, b) ? Shape::Line : Shape::Bezier;
    const double dt = c.t1 - c.t0;
    // A linear side's speed is the straight line's slope, so its handle's
    // value is the line's at the handle's time: v0 + rise·influence.
    const auto speedOf = [&](const KeySide& side) {
        const double s = channel < 0 ? side.speed : 0;
        return std::isfinite(s) ? s : 0;
    };
    const double out = influenceOf(a.out);
    const double in = influenceOf(b.in);
    c.x1 = out;
    c.x2 = 1 - in;
    c.c1 = a.out.kind == KeySide::Kind::Ease ? c.v0 + speedOf(a.out) * out * dt : c.v0 + rise * out;
    c.c2 = b.in.kind == KeySide::Kind::Ease ? c.v1 - speedOf(b.in) * in * dt : c.v1 - rise * in;
    return c;
}

double SegmentCurve::timeAt(double u) const { return t0 + (t1 - t0) * bezier(0, x1, x2, 1, u); }

double SegmentCurve::valueAt(double u) const { return bezier(v0, c1, c2, v1, u); }

// The time polynomial never falls while both influences are at most 1, so
// Newton's steps are kept inside a bracket that halves whenever a step would
// leave it.
double SegmentCurve::parameterAt(double frame) const {
    const double dt = t1 - t0;
    if (!(dt > 0)) return 1;
    const double x = std::clamp((frame - t0) / dt, 0.0, 1.0);
    if (x == 0 || x == 1) return x;
    double lo = 0, hi = 1, u = x;
    for (int step = 0; step < 100; ++step) {
        const double f = bezier(0, x1, x2, 1, u) - x;
        if (std::fabs(f) <= 1e-15) break;
        (f < 0 ? lo : hi) = u;
        const double m = 1 - u;
        const double slope = 3 * (m * m * x1 + 2 * m * u * (x2 - x1) + u * u * (1 - x2));
        double next = slope > 0 ? u - f / slope : lo;
        if (!(next > lo && next < hi)) next = (lo + hi) / 2;
        if (next == u || hi - lo <= 1e-16) break;
        u = next;
    }
    return u;
}

double SegmentCurve::at(double frame) const {
    switch (shape) {
        case Shape::Hold: return frame < t1 ? v0 : v1;
        case Shape::Line: return v0 + (v1 - v0) * ((frame - t0) / (t1 - t0));
        case Shape::Bezier: break;
    }
    return valueAt(parameterAt(frame));
}

namespace {

// A segment with an eased side: the slider's value held to its valid range;
// each colour channel on its own curve (they share the time polynomial).
ParamValue eased(const PF_ParamDef& def, const Keyframe& a, const Keyframe& b, double frame) {
    ParamValue v = a.value;
    if (def.param_type == PF_Param_FLOAT_SLIDER) {
        const double min = def.u.fs_d.valid_min, max = def.u.fs_d.valid_max;
        const double value = SegmentCurve::between(a, b).at(frame);
        v.number = min <= max ? std::clamp(value, min, max) : value;
        return v;
    }
    A_u_char* channels[] = {&v.color.alpha, &v.color.red, &v.color.green, &v.color.blue};
    const double u = SegmentCurve::between(a, b, 0).parameterAt(frame);
    for (int c = 0; c < 4; ++c) {
        const double value = SegmentCurve::between(a, b, c).valueAt(u);
        *channels[c] = static_cast<A_u_char>(std::lround(std::clamp(value, 0.0, 255.0)));
    }
    return v;
}

}  // namespace

ParamValue ParamStore::valueAt(int index, double frame) const {
    const Entry& e = entries_.at(index);
    const auto& k = e.keyframes;
    if (k.empty()) return e.value;
    frame -= e.timeOffset;
    if (frame <= k.front().frame) return k.front().value;
    if (frame >= k.back().frame) return k.back().value;
    auto next = std::upper_bound(k.begin(), k.end(), frame,
                                 [](double f, const Keyframe& kf) { return f < kf.frame; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    if (!interpolates(e.def.param_type) || held(a, b)) return a.value;
    if (!straight(a, b)) return eased(e.def, a, b, frame);
    const double t = (frame - a.frame) / (b.frame - a.frame);
    ParamValue v;
    v.number = a.value.number + (b.value.number - a.value.number) * t;
    v.color = {mixByte(a.value.color.alpha, b.value.color.alpha, t), mixByte(a.value.color.red, b.value.color.red, t),
               mixByte(a.value.color.green, b.value.color.green, t),
               mixByte(a.value.color.blue, b.value.color.blue, t)};
    return v;
}

PF_ParamDef ParamStore::definitionAt(int index, double frame) const {
    // A copy, but a popup's or checkbox's string pointer still leads into the store and is good
    // only until reset().
    PF_ParamDef def = entries_.at(index).def;
    applyValue(def, valueAt(index, frame));
    return def;
}

ParamValue ParamStore::defaultValue(const PF_ParamDef& def) {
    ParamValue v;
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: v.number = def.u.fs_d.value; break;
        case PF_Param_POPUP: v.number = def.u.pd.value; break;
        case PF_Param_CHECKBOX: v.number = def.u.bd.value; break;
        case PF_Param_COLOR: v.color = def.u.cd.value; break;
        case PF_Param_PATH: v.number = def.u.path_d.path_id; break;
        default: break;
    }
    return v;
}

void ParamStore::applyValue(PF_ParamDef& def, const ParamValue& value) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: def.u.fs_d.value = value.number; break;
        case PF_Param_POPUP: def.u.pd.value = toLong(value.number); break;
        // Delivered as stored: a host may hand a checkbox any A_long, not only 0 and 1.
        case PF_Param_CHECKBOX: def.u.bd.value = toLong(value.number); break;
        case PF_Param_COLOR: def.u.cd.value = value.color; break;
        case PF_Param_PATH: def.u.path_d.path_id = static_cast<PF_PathID>(value.number); break;
        default: break;
    }
}

}  // namespace emulator
