#include "emulator/host_services.h"
#include "emulator/iteration_pool.h"
#include "emulator/suites/suite_tables.h"

namespace emulator {

namespace {

A_Err getNumThreads(A_long* threads) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("AEGP_GetNumThreads")) return fault;
    if (!threads) return PF_Err_BAD_CALLBACK_PARAM;
    *threads = host.iterationThreads();
    return PF_Err_NONE;
}

A_Err iterateGeneric(A_long iterations, void* refcon, AEGP_IterateGenericCallback callback) {
    HostServices& host = HostServices::active();
    if (const PF_Err fault = host.enterCall("AEGP_IterateGeneric", std::to_string(iterations) + " iterations"))
        return fault;
    if (!callback) {
        host.violation("AEGP_IterateGeneric without a callback");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return host.iterationPool().run(iterations, refcon, callback);
}

const AEGP_IterateSuite1 table{getNumThreads, iterateGeneric};

}  // namespace

const AEGP_IterateSuite1* iterateSuite() { return &table; }

}  // namespace emulator
