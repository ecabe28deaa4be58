/*
 * Describes the effect's parameters as constant data that paramsSetup hands to the host row by
 * row. Small constexpr builders, one per kind of parameter, fill the fields their kind uses and
 * zero the rest. A row's position decides its index while its ID is written out separately: Solo
 * Stroke is parameter 10 but has ID 45.
 */
#include "params/param_table.h"

#include "params/param_index.h"

namespace {

constexpr const char* modeChoices = "Text|Mask";
// Choices count from 1 and the separator takes number 2, so Circle is 3, Diamond 4 and Square 5;
// the count passed with this string is therefore 5.
constexpr const char* shapeChoices = "None|(-|Circle|Diamond|Square";
constexpr const char* lineCapChoices = "Butt|Round|Square";
constexpr const char* orderChoices = "None|Reverse|Random";

constexpr PF_ParamFlags cannotTimeVary = PF_ParamFlag_CANNOT_TIME_VARY;
// For checkboxes without keyframes that should not open their group or scroll the panel when shown
// again; updateParamsUi hides and shows Animate this way.
constexpr PF_ParamFlags cannotTimeVarySkipReveal =
    PF_ParamFlag_CANNOT_TIME_VARY | PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN;
constexpr PF_ParamFlags collapsed = PF_ParamFlag_START_COLLAPSED;

constexpr PF_Pixel white{255, 255, 255, 255};
constexpr PF_Pixel midGrey{255, 128, 128, 128};

// `count` must match the entries in `choices`, and `dflt` is a choice number from 1, not an
// offset.
constexpr ParamRow popup(const char* name, A_long id, const char* choices, A_short count, A_short dflt,
                         PF_ParamFlags flags = 0) {
    return {PF_Param_POPUP, name, id, flags, choices, count, dflt, 0, 0, 0, 0, 0, false, {}, false};
}
// Both minimums are 0. The slider may stop short of the valid range: Size drags to 20 but accepts
// typed values up to 100.
constexpr ParamRow slider(const char* name, A_long id, float validMax, float sliderMax, float dflt,
                          bool percent = false) {
    return {PF_Param_FLOAT_SLIDER, name, id, 0, nullptr, 0, 0, 0, validMax, 0, sliderMax, dflt, percent, {}, false};
}
constexpr ParamRow color(const char* name, A_long id, PF_Pixel dflt) {
    return {PF_Param_COLOR, name, id, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, false, dflt, false};
}
constexpr ParamRow checkbox(const char* name, A_long id, bool dflt, PF_ParamFlags flags = 0) {
    return {PF_Param_CHECKBOX, name, id, flags, nullptr, 0, 0, 0, 0, 0, 0, 0, false, {}, dflt};
}
constexpr ParamRow path(const char* name, A_long id) {
    return {PF_Param_PATH, name, id, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, false, {}, false};
}
constexpr ParamRow groupStart(const char* name, A_long id, PF_ParamFlags flags = 0) {
    return {PF_Param_GROUP_START, name, id, flags, nullptr, 0, 0, 0, 0, 0, 0, 0, false, {}, false};
}
// Closes the innermost open group, so starts and ends must nest: the Stroke group ends before the
// Vertices group around it.
constexpr ParamRow groupEnd(A_long id) {
    return {PF_Param_GROUP_END, "", id, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, false, {}, false};
}

}  // namespace

// Inserting, removing or moving a row shifts the index of those after it, so ParamIndex must
// change in step.
const ParamRow paramTable[] = {
    popup("Mode", 1, modeChoices, 2, 1, cannotTimeVary),
    path("Mask", 2),
    groupStart("Vertices", 1),
    popup("Style", 2, shapeChoices, 5, 4),
    slider("Size", 3, 100, 20, 5),
    color("Color", 4, white),
    groupStart("Stroke", 36, collapsed),
    slider("Width", 37, 100, 20, 0),
    color("Color", 38, midGrey),
    checkbox("Solo Stroke", 45, false),
    groupEnd(39),
    slider("Opacity", 5, 100, 100, 100, true),
    groupEnd(6),
    groupStart("Handles", 7),
    checkbox("Enable", 8, true),
    slider("Width", 9, 100, 100, 3),
    slider("Length", 44, 500, 100, 100, true),
    color("Color", 10, white),
    slider("Opacity", 11, 100, 100, 100, true),
    groupStart("Caps", 12, collapsed),
    popup("Style", 13, shapeChoices, 5, 3),
    slider("Size", 14, 100, 20, 3),
    checkbox("Inherit Handle Color", 42, true, cannotTimeVarySkipReveal),
    color("Color", 43, midGrey),
    slider("Stroke Width", 40, 100, 20, 0),
    color("Stroke Color", 41, midGrey),
    groupEnd(15),
    groupEnd(16),
    groupStart("Original Path", 17, collapsed),
    checkbox("Enable", 18, false, cannotTimeVary),
    checkbox("Animate", 35, true, cannotTimeVarySkipReveal),
    slider("Width", 19, 100, 20, 1),
    color("Color", 20, white),
    slider("Opacity", 21, 100, 100, 100, true),
    popup("Style", 34, lineCapChoices, 3, 1),
    groupEnd(22),
    groupStart("Animation", 23, collapsed),
    checkbox("Enable", 24, false, cannotTimeVary),
    slider("Completion", 25, 100, 100, 100, true),
    slider("Stagger (frames)", 26, 500, 5, 0),
    popup("Order Modifier", 27, orderChoices, 3, 1),
    groupEnd(28),
    slider("Source Opacity", 29, 100, 100, 100, true),
};

// Computed here because the header declares the array without a bound, leaving other files unable
// to take its size.
const int paramTableSize = sizeof(paramTable) / sizeof(paramTable[0]);
// 44 parameters less the input layer require 43 rows. This catches a missing or extra row at
// compile time, but not two rows that swapped places.
static_assert(sizeof(paramTable) / sizeof(paramTable[0]) == paramCount - 1, "one row per parameter after the layer");
