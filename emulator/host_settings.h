// What the host is set to for the commands it sends: the application, time,
// downsampling and depth, and the variations of hosts that differ from the usual one.
#pragma once

#include <optional>

#include "emulator/time_base.h"
#include "hostapi/pf_records.h"

namespace emulator {

struct HostSettings {
    A_long applId = PF_APPL_ID_AFTER_EFFECTS;
    TimeBase timeBase;
    A_long currentFrame = 0;
    PF_RationalScale downsampleX{1, 1};
    PF_RationalScale downsampleY{1, 1};
    PF_PixelFormat pixelFormat = PF_PixelFormat_ARGB32;
    // Off-time check-outs are refused unless the effect declared wide time input.
    bool wideTimeInput = false;
    bool withoutBasicSuite = false;
    // The part of the output a render is asked for; unset, the whole output.
    std::optional<PF_Rect> outputExtentHint;
    // Worlds kept from frame to frame: the layer's input made once and sealed,
    // an output's storage serving the next output uncleared. Off, every render
    // makes its worlds afresh: the plain path that the kept worlds are held to.
    bool keepFrameWorlds = true;

    A_long currentTime() const { return timeBase.timeOfFrame(currentFrame); }
};

}  // namespace emulator
