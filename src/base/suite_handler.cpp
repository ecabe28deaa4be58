#include "base/suite_handler.h"

namespace {

struct SuiteName {
    const char* name;
    int32_t version;
};

// Indexed by AEGP_SuiteHandler::SuiteSlot.
constexpr SuiteName suiteNames[] = {
    {kPFANSISuite, kPFANSISuiteVersion1},
    {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3},
    {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1},
    {kAEGPLayerSuite, kAEGPLayerSuiteVersion11},
    {kAEGPStreamSuite, kAEGPStreamSuiteVersion7},
    {kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion2},
    {kAEGPKeyframeSuite, kAEGPKeyframeSuiteVersion4},
    {kAEGPEffectSuite, kAEGPEffectSuiteVersion2},
    {kAEGPTextLayerSuite, kAEGPTextLayerSuiteVersion1},
    {kPFPathQuerySuite, kPFPathQuerySuiteVersion1},
    {kPFPathDataSuite, kPFPathDataSuiteVersion1},
    {kPFWorldSuite, kPFWorldSuiteVersion2},
    {kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1},
    {kPFHandleSuite, kPFHandleSuiteVersion2},
    {kAEGPIterateSuite, kAEGPIterateSuiteVersion1},
};

}  // namespace

void AEGP_SuiteHandler::missingSuiteError() { throw static_cast<PF_Err>(PF_Err_BAD_CALLBACK_PARAM); }

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* basic) : basic_(basic) {
    if (!basic_) missingSuiteError();
}

AEGP_SuiteHandler::~AEGP_SuiteHandler() {
    for (int i = acquired_ - 1; i >= 0; --i) {
        const SuiteName& s = suiteNames[order_[i]];
        basic_->ReleaseSuite(s.name, s.version);
    }
}

void AEGP_SuiteHandler::acquire(SuiteSlot slot) {
    static_assert(sizeof(suiteNames) / sizeof(suiteNames[0]) == slotCount, "one name per suite slot");
    const SuiteName& s = suiteNames[slot];
    const void* suite = nullptr;
    if (basic_->AcquireSuite(s.name, s.version, &suite) != kSPNoError || !suite) missingSuiteError();
    suites_[slot] = suite;
    order_[acquired_++] = slot;
}
