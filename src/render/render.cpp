#include "render/render.h"

#include "hostapi/suite_handler.h"

PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* /*params*/[], PF_LayerDef* /*output*/) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    AEFX_SuiteScoper<PF_WorldSuite2> worldSuite(in_data, kPFWorldSuite, kPFWorldSuiteVersion2, out_data,
                                                "Not able to acquire AEFX Suite.");
    // The frame itself is drawn once path acquisition and the marks are in place.
    return PF_Err_NONE;
}
