/*
 * Registers the effect's parameters with the host by walking paramTable from top to bottom.
 * paramsSetup reuses one definition record, which fillDefinition clears and refills from each row
 * before it is added. A failed add ends the loop, except for the Mask, and the parameter count is
 * reported only on success.
 */
#include "params/param_setup.h"

#include <cstring>

#include "params/param_index.h"
#include "params/param_table.h"

namespace {

void fillDefinition(PF_InData* in_data, const ParamRow& row, PF_ParamDef& def) {
    // The record still holds the previous row's union values, which a row of another type would
    // otherwise pass on.
    std::memset(&def, 0, sizeof(def));
    def.param_type = row.type;
    if (row.type != PF_Param_GROUP_END) PF_STRCPY(def.name, row.name);
    def.flags = row.flags;
    switch (row.type) {
        case PF_Param_POPUP:
            def.u.pd.value = row.defaultChoice;
            def.u.pd.dephault = row.defaultChoice;
            def.u.pd.num_choices = row.numChoices;
            // The host gets the pointer itself; the strings are constants and outlive the call.
            def.u.pd.u.namesptr = row.choices;
            break;
        case PF_Param_FLOAT_SLIDER:
            def.u.fs_d.value = row.defaultValue;
            def.u.fs_d.dephault = row.defaultValue;
            def.u.fs_d.valid_min = row.validMin;
            def.u.fs_d.valid_max = row.validMax;
            def.u.fs_d.slider_min = row.sliderMin;
            def.u.fs_d.slider_max = row.sliderMax;
            def.u.fs_d.precision = 1;
            def.u.fs_d.display_flags = row.percent ? PF_ValueDisplayFlag_PERCENT : PF_ValueDisplayFlag_NONE;
            def.u.fs_d.curve_tolerance = 0.05f;
            break;
        case PF_Param_COLOR:
            def.u.cd.value = row.color;
            def.u.cd.dephault = row.color;
            break;
        case PF_Param_CHECKBOX:
            def.u.bd.value = row.checked ? 1 : 0;
            def.u.bd.dephault = row.checked ? 1 : 0;
            def.u.bd.u.nameptr = "";
            break;
        case PF_Param_PATH:
            def.u.path_d.path_id = 0;
            def.u.path_d.dephault = 0;
            break;
        default:
            break;
    }
    // The ID comes from the row, not from the position, so the two may differ.
    def.uu.id = row.id;
}

}  // namespace

PF_Err paramsSetup(PF_InData* in_data, PF_OutData* out_data) {
    PF_ParamDef def;
    PF_Err err = PF_Err_NONE;
    for (int i = 0; !err && i < paramTableSize; ++i) {
        fillDefinition(in_data, paramTable[i], def);
        // Index -1 appends, so row i becomes parameter i + 1: row 1 is the Mask at index 2.
        err = PF_ADD_PARAM(in_data, -1, &def);
        // Result ignored for the Mask: a host without masks refuses it, and the rest still works there.
        if (i + 1 == paramMask) err = PF_Err_NONE;
    }
    if (!err) out_data->num_params = paramCount;
    return err;
}
