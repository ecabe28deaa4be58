#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "emulator/host_services.h"
#include "emulator/suites/suite_tables.h"

namespace emulator {

namespace {

// The effect's buffers here are message fields; never write past one.
constexpr size_t messageCapacity = PF_MAX_EFFECT_MSG_LEN + 1;

A_long ansiSprintf(A_char* buffer, const A_char* format, ...) {
    HostServices& host = HostServices::active();
    host.enterCall("sprintf", format ? format : "(null)");
    if (!buffer || !format) {
        host.violation("sprintf with a null buffer or format");
        return 0;
    }
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, messageCapacity, format, args);
    va_end(args);
    if (written >= static_cast<int>(messageCapacity)) host.violation("sprintf output cut at the message length");
    return written;
}

}  // namespace

// Both the in_data utilities and the suite copy strings through this one call.
A_char* hostStrcpy(A_char* dst, const A_char* src) {
    HostServices& host = HostServices::active();
    host.enterCall("strcpy", src ? src : "(null)");
    if (!dst || !src) {
        host.violation("strcpy with a null string");
        return dst;
    }
    return std::strcpy(dst, src);
}

namespace {

const PF_ANSICallbacksSuite1 table{ansiSprintf, hostStrcpy};

}  // namespace

const PF_ANSICallbacksSuite1* ansiSuite() { return &table; }

}  // namespace emulator
