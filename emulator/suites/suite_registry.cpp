// Every suite table, found by the name and version an effect asks for.
#include "emulator/suites/suite_registry.h"

#include <cstring>

#include "emulator/suites/ansi_suite.h"
#include "emulator/suites/handle_suite.h"
#include "emulator/suites/interact_callbacks.h"
#include "emulator/suites/iterate_suite.h"
#include "emulator/suites/layer_suites.h"
#include "emulator/suites/path_suites.h"
#include "emulator/suites/stream_suites.h"
#include "emulator/suites/world_suites.h"

namespace emulator {

// Name and version must both match exactly; a neighbouring version is never offered in place of
// the one requested. The name must not be null, because strcmp reads it.
const void* findSuite(const char* name, int32_t version) {
    // The suite tables have unrelated types, so each is returned as const void* and the caller
    // must cast it back to the type that belongs to that name and version. The lambdas capture
    // nothing, which lets them convert to this plain function pointer.
    struct Entry {
        const char* name;
        int32_t version;
        const void* (*table)();
    };
    // The rows are set up once and kept between calls. A new suite needs a row here besides its
    // accessor, or the lookup returns null for it.
    static const Entry entries[] = {
        {kPFANSISuite, kPFANSISuiteVersion1, [] { return static_cast<const void*>(ansiSuite()); }},
        {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3, [] { return static_cast<const void*>(paramUtilsSuite()); }},
        {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, [] { return static_cast<const void*>(pfInterfaceSuite()); }},
        {kAEGPLayerSuite, kAEGPLayerSuiteVersion11, [] { return static_cast<const void*>(layerSuite()); }},
        {kAEGPStreamSuite, kAEGPStreamSuiteVersion7, [] { return static_cast<const void*>(streamSuite()); }},
        {kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2, [] { return static_cast<const void*>(dynamicStreamSuite()); }},
        {kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion4, [] { return static_cast<const void*>(keyframeSuite()); }},
        {kAEGPEffectSuite, kAEGPEffectSuiteVersion2, [] { return static_cast<const void*>(effectSuite()); }},
        {kAEGPTextLayerSuite, kAEGPTextLayerSuiteVersion1, [] { return static_cast<const void*>(textLayerSuite()); }},
        {kPFPathQuerySuite, kPFPathQuerySuiteVersion1, [] { return static_cast<const void*>(pathQuerySuite()); }},
        {kPFPathDataSuite, kPFPathDataSuiteVersion1, [] { return static_cast<const void*>(pathDataSuite()); }},
        {kPFWorldSuite, kPFWorldSuiteVersion2, [] { return static_cast<const void*>(worldSuite()); }},
        {kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1, [] { return static_cast<const void*>(worldTransformSuite()); }},
        {kPFHandleSuite, kPFHandleSuiteVersion2, [] { return static_cast<const void*>(handleSuite()); }},
        {kAEGPIterateSuite, kAEGPIterateSuiteVersion1, [] { return static_cast<const void*>(iterateSuite()); }},
    };
    // The version is compared first, so strings are compared only for rows with the right number.
    // The first match wins, and a repeated row would never be reached.
    for (const Entry& e : entries)
        if (e.version == version && std::strcmp(e.name, name) == 0) return e.table();
    return nullptr;
}

}  // namespace emulator
