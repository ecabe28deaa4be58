// The effect's parameter set: names, types, ranges, defaults, flags and disk IDs.
// Stored projects rely on every ID and position here.
#pragma once

#include "hostapi/pf_records.h"

struct ParamRow {
    PF_ParamType type;
    const char* name;
    A_long id;
    PF_ParamFlags flags;
    // Popups: the choice string, its length and the default choice.
    const char* choices;
    A_short numChoices;
    A_short defaultChoice;
    // Float sliders: valid range, slider range, default, shown as a percentage.
    float validMin, validMax, sliderMin, sliderMax, defaultValue;
    bool percent;
    // Colours: the default, alpha first.
    PF_Pixel color;
    // Checkboxes: the default.
    bool checked;
};

// Rows for indices 1 to 43, in order.
extern const ParamRow paramTable[];
extern const int paramTableSize;
