// References shared by the layer, stream and text suites.
#pragma once

#include "emulator/handle_table.h"
#include "hostapi/pf_records.h"

namespace emulator {

class HostServices;

struct EffectRef {
    HostServices* host;
};

HandleTable<EffectRef>& effectRefs();
// The handle of the layer the effect is applied to.
AEGP_LayerH layerHandle(HostServices& host);

}  // namespace emulator
