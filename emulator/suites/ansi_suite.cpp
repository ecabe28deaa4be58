#include "emulator/suites/ansi_suite.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "emulator/host_call.h"

namespace emulator {

namespace {

// The effect's buffers here are message fields; never write past one.
constexpr size_t messageCapacity = PF_MAX_EFFECT_MSG_LEN + 1;

struct Sprintf {
    static constexpr const char* name = "sprintf";
    static constexpr OnFault onFault = OnFault::CannotFail;
    static CallNote note(const HostCall&, A_char*, const A_char* format, std::va_list*) {
        return {format ? format : "(null)"};
    }
    static A_long run(const HostCall& call, A_char* buffer, const A_char* format, std::va_list* args) {
        if (!buffer || !format) {
            call.violation("with a null buffer or format");
            return 0;
        }
        const int written = std::vsnprintf(buffer, messageCapacity, format, *args);
        if (written >= static_cast<int>(messageCapacity)) call.violation("output cut at the message length");
        return written;
    }
};

struct Strcpy {
    static constexpr const char* name = "strcpy";
    static constexpr OnFault onFault = OnFault::CannotFail;
    static CallNote note(const HostCall&, A_char*, const A_char* src) { return {src ? src : "(null)"}; }
    static A_char* run(const HostCall& call, A_char* dst, const A_char* src) {
        if (!dst || !src) {
            call.violation("with a null string");
            return dst;
        }
        return std::strcpy(dst, src);
    }
};

// The firewall takes fixed arguments: the variable ones travel as one list.
A_long ansiSprintf(A_char* buffer, const A_char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const A_long written = hostCallback<Sprintf>(buffer, format, &args);
    va_end(args);
    return written;
}

}  // namespace

// Both the in_data utilities and the suite copy strings through this one call.
A_char* hostStrcpy(A_char* dst, const A_char* src) { return hostCallback<Strcpy>(dst, src); }

namespace {

const PF_ANSICallbacksSuite1 ansiTable{ansiSprintf, hostStrcpy};

}  // namespace

const PF_ANSICallbacksSuite1* ansiSuite() { return &ansiTable; }

}  // namespace emulator
