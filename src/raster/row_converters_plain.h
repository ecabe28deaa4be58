// The row converters written out one pixel at a time, just as the conversion
// reads: the reference that the converters handed to the host must match bit
// for bit. Same form and arguments as cairoCopy8, cairoCopy16 and cairoCopy32.
#pragma once

#include "raster/row_converters.h"

// cairoCopy8 and cairoCopy16 run wide lanes where the processor has them (lanes::wideLanesRun),
// else narrow ones; each width is also callable itself, so tests hold both to the plain converter.
A_Err cairoCopy8Narrow(void* refcon, A_long thread_index, A_long i, A_long iterations);
A_Err cairoCopy8Wide(void* refcon, A_long thread_index, A_long i, A_long iterations);
A_Err cairoCopy16Narrow(void* refcon, A_long thread_index, A_long i, A_long iterations);
A_Err cairoCopy16Wide(void* refcon, A_long thread_index, A_long i, A_long iterations);

A_Err cairoCopy8Plain(void* refcon, A_long thread_index, A_long i, A_long iterations);
A_Err cairoCopy16Plain(void* refcon, A_long thread_index, A_long i, A_long iterations);
A_Err cairoCopy32Plain(void* refcon, A_long thread_index, A_long i, A_long iterations);
