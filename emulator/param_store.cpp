/*
 * Keeps the parameters as a growing list and works out what each holds at a frame. reset puts the
 * layer at index 0, add appends definitions, and setValue or setKeyframes replaces what one holds.
 * definitionAt copies a stored definition and writes the result of valueAt into it; defaultValue
 * and applyValue map between ParamValue and each type's own field. reset has to run before the
 * first add, or index 0 would not be the layer.
 */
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

}  // namespace

ParamValue ParamStore::valueAt(int index, double frame) const {
    const Entry& e = entries_.at(index);
    const auto& k = e.keyframes;
    if (k.empty()) return e.value;
    if (frame <= k.front().frame) return k.front().value;
    if (frame >= k.back().frame) return k.back().value;
    // For a frame strictly between the first and last keyframes this finds the first one after it,
    // so both neighbours exist and their frames differ.
    auto next = std::upper_bound(k.begin(), k.end(), frame,
                                 [](double f, const Keyframe& kf) { return f < kf.frame; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    if (!interpolates(e.def.param_type)) return a.value;
    // With 20 at frame 0 and 40 at frame 10, frame 2.5 gives t 0.25 and the number 25.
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
