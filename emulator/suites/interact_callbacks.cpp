// The callbacks in in_data: parameter definition and check-out, and the utilities.
#include <cstdio>
#include <cstring>
#include <string>

#include "emulator/host_services.h"
#include "emulator/suites/suite_tables.h"
#include "emulator/worlds/compositing.h"
#include "emulator/worlds/world_registry.h"

namespace emulator {

namespace {

std::string checkoutKey(const PF_ParamDef* def) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "checked-out parameter at %p", static_cast<const void*>(def));
    return buffer;
}

bool fromThisHost(HostServices& host, PF_ProgPtr effect_ref, const char* function) {
    if (effect_ref == host.effectRef()) return true;
    host.violation(std::string(function) + " with an effect_ref the host did not pass");
    return false;
}

PF_Err checkoutParam(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                     A_u_long time_scale, PF_ParamDef* param) {
    HostServices& host = HostServices::active();
    const std::string detail = "index " + std::to_string(index) + " at " + std::to_string(what_time) + " step " +
                               std::to_string(time_step) + " scale " + std::to_string(time_scale);
    const PF_Err fault = host.enterCall("checkout_param", detail, index, what_time);
    if (fault) {
        host.ledger().tolerate(checkoutKey(param));
        return fault;
    }
    if (!fromThisHost(host, effect_ref, "checkout_param")) return PF_Err_BAD_CALLBACK_PARAM;
    if (!param) {
        host.violation("checkout_param into a null definition");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (index < 0 || index >= host.params().count()) {
        host.violation("checkout_param of index " + std::to_string(index) + ", outside 0 to " +
                       std::to_string(host.params().count() - 1));
        host.ledger().tolerate(checkoutKey(param));
        return PF_Err_INVALID_INDEX;
    }
    if (time_scale == 0) {
        host.violation("checkout_param with time_scale 0");
        host.ledger().tolerate(checkoutKey(param));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (what_time != host.currentTime() && !host.wideTimeInput()) {
        host.violation("checkout_param of index " + std::to_string(index) + " at time " + std::to_string(what_time) +
                       " (current " + std::to_string(host.currentTime()) +
                       ") without PF_OutFlag_WIDE_TIME_INPUT declared");
        host.ledger().tolerate(checkoutKey(param));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const TimeBase& base = host.timeBase();
    const double frame = static_cast<double>(what_time) / time_scale * base.timeScale / base.timeStep;
    *param = host.params().definitionAt(index, frame);
    if (index == 0) {
        if (PF_EffectWorld* input = host.currentInputWorld()) param->u.ld = *input;
    }
    host.ledger().acquire(checkoutKey(param));
    return PF_Err_NONE;
}

PF_Err checkinParam(PF_ProgPtr effect_ref, PF_ParamDef* param) {
    HostServices& host = HostServices::active();
    const PF_Err fault = host.enterCall("checkin_param");
    if (!fromThisHost(host, effect_ref, "checkin_param")) return PF_Err_BAD_CALLBACK_PARAM;
    if (!host.ledger().release(checkoutKey(param))) {
        host.violation("checkin_param of a definition that was never checked out");
        return fault ? fault : PF_Err_BAD_CALLBACK_PARAM;
    }
    return fault;
}

PF_Err addParam(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def) {
    HostServices& host = HostServices::active();
    const std::string name = def ? std::string(def->name, strnlen(def->name, sizeof def->name)) : "(null)";
    if (const PF_Err fault = host.enterCall("add_param", name, index)) return fault;
    if (!fromThisHost(host, effect_ref, "add_param")) return PF_Err_BAD_CALLBACK_PARAM;
    if (!def) {
        host.violation("add_param of a null definition");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const ParamStore::Addition added = host.params().add(index, *def);
    if (added == ParamStore::Addition::BadIndex) {
        host.violation("add_param at index " + std::to_string(index) + " (only -1 or the next index can be added)");
        return PF_Err_INVALID_INDEX;
    }
    host.panel().push_back(PanelState{false, false, host.params().definition(host.params().count() - 1).name});
    return added == ParamStore::Addition::RefusedSlotKept ? PF_Err_UNRECOGNIZED_PARAM_TYPE : PF_Err_NONE;
}

PF_Err utilCopy(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r, PF_Rect* dst_r) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("copy")) return fault;
    if (!fromThisHost(host, effect_ref, "copy")) return PF_Err_BAD_CALLBACK_PARAM;
    WorldRegistry::Entry* from = host.worlds().find(src);
    WorldRegistry::Entry* to = host.worlds().find(dst);
    if (!from || !to) {
        host.violation("copy between worlds the host did not issue");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (from->world.format() != to->world.format()) {
        host.violation("copy between worlds of different pixel formats");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return copyWorld(*src, *dst, to->world.format(), src_r, dst_r);
}

PF_Err utilFill(PF_ProgPtr effect_ref, const PF_Pixel* color, const PF_Rect* dst_rect, PF_EffectWorld* world) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("fill")) return fault;
    if (!fromThisHost(host, effect_ref, "fill")) return PF_Err_BAD_CALLBACK_PARAM;
    WorldRegistry::Entry* entry = host.worlds().find(world);
    if (!entry) {
        host.violation("fill of a world the host did not issue");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    fillWorld(*world, entry->world.format(), color, dst_rect);
    return PF_Err_NONE;
}

}  // namespace

PF_InteractCallbacks interactCallbacks() { return PF_InteractCallbacks{checkoutParam, checkinParam, addParam}; }

PF_UtilCallbacks utilCallbacks() {
    PF_UtilCallbacks utils{};
    utils.copy = utilCopy;
    utils.fill = utilFill;
    utils.ansi.strcpy = hostStrcpy;
    return utils;
}

}  // namespace emulator
