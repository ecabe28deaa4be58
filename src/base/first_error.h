// The effect's one error path inside a command. A command keeps one `PF_Err err`
// and hands it by reference to each step that goes on with it:
//
//   if (!err) err = hostCall(...);   // runs only while nothing has failed
//   keepFirst(err, cleanUpCall(...)); // always runs; counts only if nothing failed before
//
// A step that holds nothing may instead return at once while `err` is set. The one
// failure that is thrown rather than returned is a suite the host cannot supply;
// EffectMain turns the thrown code into the command's result.
#pragma once

#include "hostapi/ae_types.h"

// Records a clean-up call's result unless an earlier error already stands.
inline void keepFirst(PF_Err& err, PF_Err next) {
    if (!err) err = next;
}
