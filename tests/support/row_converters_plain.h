// The row converters written out one pixel at a time, just as the conversion
// reads: the reference that the converters handed to the host must match bit
// for bit; only tests call it, so it lives with them. Same form and arguments
// as cairoCopy8, cairoCopy16 and cairoCopy32.
#pragma once

#include "raster/row_converters.h"

A_Err cairoCopy8Plain(void* refcon, A_long thread_index, A_long i, A_long iterations);
A_Err cairoCopy16Plain(void* refcon, A_long thread_index, A_long i, A_long iterations);
A_Err cairoCopy32Plain(void* refcon, A_long thread_index, A_long i, A_long iterations);
