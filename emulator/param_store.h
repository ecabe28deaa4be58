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

struct Keyframe {
    double frame;
    ParamValue value;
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

    // Linear between keyframes for sliders and colours, held for the others; held outside.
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
    };
    std::deque<Entry> entries_;
    bool offersMasks_ = true;
};

}  // namespace emulator
