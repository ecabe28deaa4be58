// The one way into the host from the effect. Every callback the host offers is
// a Firewall over a small record of the call: its name, how an injected fault
// ends it, what the call log shows of it, and its body. The firewall finds the
// host of the calling thread (iteration workers included), counts and logs the
// call, refuses an effect_ref that host did not pass, applies an injected
// fault, and turns any exception into a violation and an error code, so that
// nothing unwinds into the effect.
#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "emulator/host_services.h"

namespace emulator {

// What a body sees of its call.
struct HostCall {
    HostServices& host;
    const char* function;
    // Records "<function> <what>" as a violation.
    void violation(const std::string& what) const;
    Ledger& ledger() const;
    // An effect calls the stream and effect calls with plug-in id 0; false, with a violation, otherwise.
    bool noPluginId(AEGP_PluginID plugin) const;
};

// How a call ends when a fault is injected into it.
enum class OnFault {
    Refuse,      // returns the fault (null where the call returns a pointer), the body never runs
    Release,     // a disposal, check-in or clean-up: it still releases, then returns the fault
    CannotFail,  // a call with no way to report failure runs as usual
};

namespace firewall {

// Records an exception that reached the firewall; gives the code the effect sees.
PF_Err caught(const HostCall& call, std::exception_ptr thrown) noexcept;
// A call on a thread where no host runs a command: there is nowhere to record it but stderr.
void stray(const char* function);
bool foreignRef(const HostCall& call, PF_ProgPtr effect_ref);

template <typename R>
R failure(PF_Err code) {
    if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else if constexpr (!std::is_void_v<R>)
        return static_cast<R>(code);
}

template <typename R>
PF_Err codeOf(const R& result) {
    if constexpr (std::is_integral_v<R>)
        return static_cast<PF_Err>(result);
    else
        return PF_Err_NONE;
}

template <typename... A>
constexpr bool takesEffectRef = (std::is_same_v<A, PF_ProgPtr> || ...);

template <typename T>
void pickEffectRef(PF_ProgPtr& ref, T arg) {
    if constexpr (std::is_same_v<T, PF_ProgPtr>) ref = arg;
}

template <typename Call, typename = void>
struct HasNote : std::false_type {};
template <typename Call>
struct HasNote<Call, std::void_t<decltype(&Call::note)>> : std::true_type {};

template <typename Call, typename = void>
struct HasRefusal : std::false_type {};
template <typename Call>
struct HasRefusal<Call, std::void_t<decltype(&Call::refused)>> : std::true_type {};

}  // namespace firewall

// `Call` gives `name`, `onFault`, `run(const HostCall&, args...)` and, where it
// has them, `note(const HostCall&, args...)` for the call log and
// `refused(const HostCall&, args...)` for what a refused call still owes (an
// out pointer to clear).
template <typename Call, typename Body = decltype(&Call::run)>
struct Firewall;

template <typename Call, typename R, typename... A>
struct Firewall<Call, R (*)(const HostCall&, A...)> {
    static R entry(A... args) {
        HostServices* host = HostServices::activeOrNull();
        if (!host) {
            firewall::stray(Call::name);
            return firewall::failure<R>(PF_Err_INVALID_CALLBACK);
        }
        const HostCall call{*host, Call::name};
        try {
            CallNote note;
            if constexpr (firewall::HasNote<Call>::value) note = Call::note(call, args...);
            const HostServices::EnteredCall entered = host->enterCall(Call::name, std::move(note));
            auto finish = [&](auto result) {
                host->callLog().setResult(entered.record, firewall::codeOf(result));
                return result;
            };
            auto refuse = [&](PF_Err code) -> R {
                if constexpr (firewall::HasRefusal<Call>::value) Call::refused(call, args...);
                if constexpr (!std::is_void_v<R>) return finish(firewall::failure<R>(code));
            };
            if constexpr (firewall::takesEffectRef<A...>) {
                PF_ProgPtr effectRef = nullptr;
                (firewall::pickEffectRef(effectRef, args), ...);
                if (firewall::foreignRef(call, effectRef)) return refuse(PF_Err_BAD_CALLBACK_PARAM);
            }
            if (entered.fault && Call::onFault == OnFault::Refuse) return refuse(entered.fault);
            if constexpr (std::is_void_v<R>) {
                Call::run(call, args...);
            } else {
                R result = Call::run(call, args...);
                if (entered.fault && Call::onFault == OnFault::Release) result = firewall::failure<R>(entered.fault);
                return finish(result);
            }
        } catch (...) {
            return firewall::failure<R>(firewall::caught(call, std::current_exception()));
        }
    }
};

// The C function pointer through which the effect reaches `Call`.
template <typename Call>
constexpr auto hostCallback = &Firewall<Call>::entry;

}  // namespace emulator
