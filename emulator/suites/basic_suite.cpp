// The basic suite: hands out the suite tables by name and version and keeps
// count of what the effect holds.
#include "emulator/suites/basic_suite.h"

#include <cstring>
#include <string>

#include "emulator/host_services.h"
#include "emulator/suites/suite_tables.h"

namespace emulator {

namespace {

constexpr SPErr suiteNotFound = 0x53214664;  // 'S!Fd'

std::string suiteKey(const char* name, int32_t version) {
    return "suite \"" + std::string(name ? name : "(null)") + "\" version " + std::to_string(version);
}

SPErr acquireSuite(const char* name, int32_t version, const void** suite) {
    HostServices& host = HostServices::active();
    const std::string key = suiteKey(name, version);
    if (!suite) {
        host.violation("AcquireSuite without a place for the suite: " + key);
        return suiteNotFound;
    }
    *suite = nullptr;
    if (const PF_Err fault = host.enterCall("AcquireSuite", key)) return fault;
    if (!name || host.faults().withholds(name, version)) return suiteNotFound;
    const void* table = findSuite(name, version);
    if (!table) return suiteNotFound;
    *suite = table;
    host.ledger().acquire(key);
    return kSPNoError;
}

SPErr releaseSuite(const char* name, int32_t version) {
    HostServices& host = HostServices::active();
    const std::string key = suiteKey(name, version);
    host.enterCall("ReleaseSuite", key);
    if (!host.ledger().release(key)) {
        host.violation("ReleaseSuite of a suite not held: " + key);
        return suiteNotFound;
    }
    return kSPNoError;
}

A_Boolean isEqual(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

SPBasicSuite makeBasicSuite() { return SPBasicSuite{acquireSuite, releaseSuite, isEqual}; }

}  // namespace emulator
