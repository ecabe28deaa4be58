// The ANSI suite: the host's sprintf and string copy.
#pragma once

#include "hostapi/suites.h"

namespace emulator {

const PF_ANSICallbacksSuite1* ansiSuite();
// The host's string copy, offered both in in_data's utilities and by the ANSI suite.
A_char* hostStrcpy(A_char* dst, const A_char* src);

}  // namespace emulator
