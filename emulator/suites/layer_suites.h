// The effect's layer and the effect references it asks for.
#pragma once

#include "hostapi/suites.h"

namespace emulator {

const AEGP_PFInterfaceSuite1* pfInterfaceSuite();
const AEGP_LayerSuite11* layerSuite();
const AEGP_EffectSuite2* effectSuite();

}  // namespace emulator
