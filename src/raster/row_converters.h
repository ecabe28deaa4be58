// The row converters: cairo's premultiplied 8-bit ARGB words into the host's
// straight-alpha 8, 16 or 32-bit float pixels, one world row per call, in the
// form of the host's generic iteration callback.
#pragma once

#include <cstdint>

#include "hostapi/suites.h"

// What cairoCopy hands to every row call; the converters only read it.
struct cairoCopyInfo {
    PF_LayerDef* world;   // destination: data, rowbytes, width and height are used
    unsigned char* data;  // first byte of the surface's pixel memory
    int32_t stride;       // bytes from one surface row to the next
};

// Each converts surface row i into world row i, walking the world's width.
// refcon is a cairoCopyInfo*; thread_index and iterations are not used. Returns 0.
A_Err cairoCopy8(void* refcon, A_long thread_index, A_long i, A_long iterations);
A_Err cairoCopy16(void* refcon, A_long thread_index, A_long i, A_long iterations);
A_Err cairoCopy32(void* refcon, A_long thread_index, A_long i, A_long iterations);

// cairoCopy8 and cairoCopy16 run wide lanes where the processor has them (lanes::wideLanesRun),
// else narrow ones; each width is also callable itself, so tests hold both to the plain converter.
A_Err cairoCopy8Narrow(void* refcon, A_long thread_index, A_long i, A_long iterations);
A_Err cairoCopy8Wide(void* refcon, A_long thread_index, A_long i, A_long iterations);
A_Err cairoCopy16Narrow(void* refcon, A_long thread_index, A_long i, A_long iterations);
A_Err cairoCopy16Wide(void* refcon, A_long thread_index, A_long i, A_long iterations);
