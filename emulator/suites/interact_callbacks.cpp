// The callbacks in in_data: parameter definition and check-out, and the utilities.
#include "emulator/suites/interact_callbacks.h"

#include <string>

#include "emulator/host_call.h"
#include "emulator/ledger_keys.h"
#include "emulator/param_checks.h"
#include "emulator/suites/ansi_suite.h"
#include "emulator/worlds/compositing.h"
#include "emulator/worlds/world_registry.h"

namespace emulator {

namespace {

// Fills the effect's definition with a parameter's value at a given time. Faults are tested before
// anything is written, and the ledger records the check-out only when it succeeds.
struct CheckoutParam {
    static constexpr const char* name = "checkout_param";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, PF_ProgPtr, PF_ParamIndex index, A_long what_time, A_long time_step,
                         A_u_long time_scale, PF_ParamDef*) {
        // The index and time are given again as numbers beside the text.
        return {"index " + std::to_string(index) + " at " + std::to_string(what_time) + " step " +
                    std::to_string(time_step) + " scale " + std::to_string(time_scale),
                index, what_time};
    }
    // The effect checks a refused definition in all the same.
    static void refused(const HostCall& call, PF_ProgPtr, PF_ParamIndex, A_long, A_long, A_u_long, PF_ParamDef* param) {
        call.ledger().tolerate(ledgerKey::checkedOutParam(param));
    }
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_ParamIndex index, A_long what_time, A_long,
                      A_u_long time_scale, PF_ParamDef* param) {
        HostServices& host = call.host;
        // Comes first because the ledger key is made from this address, and the later faults need
        // that key.
        if (!param) {
            call.violation("into a null definition");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // The key is the definition's address, so the effect must check in the same object it
        // checked out, not a copy.
        const std::string key = ledgerKey::checkedOutParam(param);
        if (index < 0 || index >= host.params().count()) {
            call.violation("of index " + std::to_string(index) + ", outside 0 to " +
                           std::to_string(host.params().count() - 1));
            // The check-out fails, yet the effect may still check this definition in; tolerating
            // the key allows for that. The two faults below do the same.
            call.ledger().tolerate(key);
            return PF_Err_INVALID_INDEX;
        }
        // The frame calculation below divides by time_scale.
        if (time_scale == 0) {
            call.violation("with time_scale 0");
            call.ledger().tolerate(key);
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Any time other than the current one needs the wide-time declaration, even for a
        // parameter without keyframes.
        if (what_time != host.settings().currentTime() && !host.settings().wideTimeInput) {
            call.violation("of index " + std::to_string(index) + " at time " + std::to_string(what_time) +
                           " (current " + std::to_string(host.settings().currentTime()) +
                           ") without PF_OutFlag_WIDE_TIME_INPUT declared");
            call.ledger().tolerate(key);
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        const TimeBase& base = host.settings().timeBase;
        // Time over scale gives seconds, and timeScale over timeStep is frames per second: time
        // 3003 at scale 30000 is 0.1001 seconds, which is frame 3 in a 30000/1001 time base. The
        // cast keeps the division from truncating, so a time between frames gives a fractional
        // frame.
        const double frame = static_cast<double>(what_time) / time_scale * base.timeScale / base.timeStep;
        *param = host.params().definitionAt(index, frame);
        // The stored layer definition has no pixels of its own, so the current input world is put
        // in; without one, the layer goes out as stored.
        if (index == 0) {
            if (PF_EffectWorld* input = host.currentInputWorld()) param->u.ld = *input;
        }
        call.ledger().acquire(key);
        return PF_Err_NONE;
    }
};

struct CheckinParam {
    static constexpr const char* name = "checkin_param";
    static constexpr OnFault onFault = OnFault::Release;
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_ParamDef* param) {
        // Matches the address recorded by CheckoutParam; a definition filled in by other means is
        // reported.
        if (!call.ledger().release(ledgerKey::checkedOutParam(param))) {
            call.violation("of a definition that was never checked out");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        return PF_Err_NONE;
    }
};

struct AddParam {
    static constexpr const char* name = "add_param";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, PF_ProgPtr, PF_ParamIndex index, PF_ParamDefPtr def) {
        // paramName stops at the end of the field, so even a name without a terminating zero can
        // be noted here, before it is checked.
        return {def ? paramName(*def) : "(null)", index};
    }
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_ParamIndex index, PF_ParamDefPtr def) {
        HostServices& host = call.host;
        // The parameter list may grow only during set-up.
        if (host.command() != PF_Cmd_PARAMS_SETUP) {
            call.violation("outside PF_Cmd_PARAMS_SETUP");
            return PF_Err_INVALID_CALLBACK;
        }
        if (!def) {
            call.violation("of a null definition");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        // Checked before the store sees it, so a faulty definition takes no slot and the next
        // index stays the same.
        const std::string fault = host.paramSetup().fault(*def);
        if (!fault.empty()) {
            call.violation(fault);
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        const ParamStore::Addition added = host.params().add(index, *def);
        if (added == ParamStore::Addition::BadIndex) {
            call.violation("at index " + std::to_string(index) + " (only -1 or the next index can be added)");
            return PF_Err_INVALID_INDEX;
        }
        // One panel entry is added for each slot, a refused one included. The name comes from the
        // store's copy, the last one added.
        host.panel().push_back(PanelState{false, false, host.params().definition(host.params().count() - 1).name});
        // A refused path returns an error although its slot was kept: if it took index 3, the next
        // parameter added gets index 4.
        return added == ParamStore::Addition::RefusedSlotKept ? PF_Err_UNRECOGNIZED_PARAM_TYPE : PF_Err_NONE;
    }
};

struct Copy {
    static constexpr const char* name = "copy";
    static constexpr OnFault onFault = OnFault::Refuse;
    static PF_Err run(const HostCall& call, PF_ProgPtr, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
                      PF_Rect* dst_r) {
        WorldRegistry::Entry* from = call.host.worlds().find(src);
        WorldRegistry::Entry* to = call.host.worlds().find(dst);
        if (!from || !to) {
            call.violation("between worlds the host did not issue");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (from->format() != to->format()) {
            call.violation("between worlds of different pixel formats");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (to->readOnly()) {
            call.violation("into the " + to->role + " world, which the effect may only read");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        return copyWorld(*src, *dst, to->format(), src_r, dst_r);
    }
};

struct Fill {
    static constexpr const char* name = "fill";
    static constexpr OnFault onFault = OnFault::Refuse;
    static PF_Err run(const HostCall& call, PF_ProgPtr, const PF_Pixel* color, const PF_Rect* dst_rect,
                      PF_EffectWorld* world) {
        WorldRegistry::Entry* entry = call.host.worlds().find(world);
        if (!entry) {
            call.violation("of a world the host did not issue");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        if (entry->readOnly()) {
            call.violation("of the " + entry->role + " world, which the effect may only read");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        fillWorld(*world, entry->format(), color, dst_rect);
        return PF_Err_NONE;
    }
};

}  // namespace

PF_InteractCallbacks interactCallbacks() {
    // Matched by position, so the order must follow the members of PF_InteractCallbacks.
    return PF_InteractCallbacks{hostCallback<CheckoutParam>, hostCallback<CheckinParam>, hostCallback<AddParam>};
}

PF_UtilCallbacks utilCallbacks() {
    // Value-initialised, so a callback not set below is null.
    PF_UtilCallbacks utils{};
    utils.copy = hostCallback<Copy>;
    utils.fill = hostCallback<Fill>;
    utils.ansi.strcpy = hostStrcpy;
    return utils;
}

}  // namespace emulator
