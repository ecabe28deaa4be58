// The basic suite: hands out the suite tables by name and version and keeps
// count of what the effect holds.
#include "emulator/suites/basic_suite.h"

#include <cstring>
#include <string>

#include "emulator/host_call.h"
#include "emulator/ledger_keys.h"
#include "emulator/suites/suite_registry.h"

namespace emulator {

namespace {

constexpr SPErr suiteNotFound = 0x53214664;  // 'S!Fd'

struct AcquireSuite {
    // A suite enters the ledger only once its table is found, so a failed acquisition leaves
    // nothing to release.
    static constexpr const char* name = "AcquireSuite";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, const char* suite, int32_t version, const void**) {
        return {ledgerKey::suite(suite, version)};
    }
    static void refused(const HostCall&, const char*, int32_t, const void** suite) {
        // Leaves null for the effect to find, not whatever the pointer held before.
        if (suite) *suite = nullptr;
    }
    static SPErr run(const HostCall& call, const char* name, int32_t version, const void** suite) {
        // A null name still gives a key, with (null) in its place, so the violation below can be
        // worded before the name is tested.
        const std::string key = ledgerKey::suite(name, version);
        if (!suite) {
            call.violation("without a place for the suite: " + key);
            return suiteNotFound;
        }
        *suite = nullptr;
        // A withheld suite looks to the effect just like one the host does not have.
        if (!name || call.host.faults().withholds(name, version)) return suiteNotFound;
        const void* table = findSuite(name, version);
        if (!table) return suiteNotFound;
        *suite = table;
        call.ledger().acquire(key);
        return kSPNoError;
    }
};

struct ReleaseSuite {
    static constexpr const char* name = "ReleaseSuite";
    static constexpr OnFault onFault = OnFault::CannotFail;
    static CallNote note(const HostCall&, const char* suite, int32_t version) {
        return {ledgerKey::suite(suite, version)};
    }
    static SPErr run(const HostCall& call, const char* name, int32_t version) {
        // Built the way AcquireSuite builds it, so name and version must both match: releasing
        // version 1 does not release version 2.
        const std::string key = ledgerKey::suite(name, version);
        if (!call.ledger().release(key)) {
            call.violation("of a suite not held: " + key);
            return suiteNotFound;
        }
        return kSPNoError;
    }
};

struct IsEqual {
    static constexpr const char* name = "IsEqual";
    static constexpr OnFault onFault = OnFault::CannotFail;
    // Null equals nothing, not even another null.
    static A_Boolean run(const HostCall&, const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
};

}  // namespace

SPBasicSuite makeBasicSuite() {
    // Each struct above supplies the name, fault policy and body of one callback. The initialisers
    // are matched by position, so their order must follow the members of SPBasicSuite.
    return SPBasicSuite{hostCallback<AcquireSuite>, hostCallback<ReleaseSuite>, hostCallback<IsEqual>};
}

}  // namespace emulator
