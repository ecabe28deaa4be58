#include "host/commands.h"

#include <cstring>
#include <string>

#include "base/first_error.h"
#include "base/suite_handler.h"
#include "host/plugin_info.h"
#include "params/param_index.h"

namespace {

// Name, version, a blank line, what the effect does. It holds no "%", so it goes to
// the host's sprintf as the format itself.
std::string aboutText() {
    using namespace pluginInfo;
    return std::string(displayName) + " v" + std::to_string(majorVersion) + "." + std::to_string(minorVersion) +
           "." + std::to_string(bugVersion) + "\n\n" + description + "\n";
}

}  // namespace

PF_Err globalSetup(PF_InData* in_data, PF_OutData* out_data) {
    out_data->my_version = pluginInfo::myVersion;
    out_data->out_flags = pluginInfo::outFlags;
    out_data->out_flags2 = pluginInfo::outFlags2;
    // Kept loadable for old editing-host projects, but not offered there.
    if (in_data->appl_id == PF_APPL_ID_PREMIERE) out_data->out_flags = PF_OutFlag_I_AM_OBSOLETE;
    return PF_Err_NONE;
}

PF_Err about(PF_InData* in_data, PF_OutData* out_data) {
    if (in_data->appl_id == PF_APPL_ID_PREMIERE) return PF_Err_NONE;
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    const std::string text = aboutText();
    suites.ANSICallbacksSuite1()->sprintf(out_data->return_msg, text.c_str());
    return PF_Err_NONE;
}

// Wide time input is only needed while Completion is sampled at staggered times.
PF_Err queryDynamicFlags(PF_InData* in_data, PF_OutData* out_data) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof(def));
    PF_Err err = PF_CHECKOUT_PARAM(in_data, paramAnimationEnable, in_data->current_time, in_data->time_step,
                                   in_data->time_scale, &def);
    if (!err) {
        out_data->out_flags &= ~PF_OutFlag_WIDE_TIME_INPUT;
        if (def.u.bd.value) out_data->out_flags |= PF_OutFlag_WIDE_TIME_INPUT;
    }
    // Checked in also after a failed check-out.
    keepFirst(err, PF_CHECKIN_PARAM(in_data, &def));
    return err;
}
