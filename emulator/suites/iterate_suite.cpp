#include "emulator/suites/iterate_suite.h"

#include "emulator/host_call.h"
#include "emulator/iteration_pool.h"

namespace emulator {

namespace {

struct GetNumThreads {
    static constexpr const char* name = "AEGP_GetNumThreads";
    static constexpr OnFault onFault = OnFault::Refuse;
    static A_Err run(const HostCall& call, A_long* threads) {
        if (!threads) return PF_Err_BAD_CALLBACK_PARAM;
        *threads = call.host.iterationThreads();
        return PF_Err_NONE;
    }
};

struct IterateGeneric {
    static constexpr const char* name = "AEGP_IterateGeneric";
    static constexpr OnFault onFault = OnFault::Refuse;
    static CallNote note(const HostCall&, A_long iterations, void*, AEGP_IterateGenericCallback) {
        return {std::to_string(iterations) + " iterations"};
    }
    // The refcon goes through untouched and the pool's result is returned as it is, so an error
    // from the pool reaches the effect.
    static A_Err run(const HostCall& call, A_long iterations, void* refcon, AEGP_IterateGenericCallback callback) {
        if (!callback) {
            call.violation("without a callback");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        return call.host.iterationPool().run(iterations, refcon, callback, &call.host);
    }
};

const AEGP_IterateSuite1 iterateTable{hostCallback<GetNumThreads>, hostCallback<IterateGeneric>};

}  // namespace

const AEGP_IterateSuite1* iterateSuite() { return &iterateTable; }

}  // namespace emulator
