// How often the host walks a whole world in its pixel operations, by kind: the
// bench prints the passes of a frame, so that every pass a frame still costs is
// in plain sight. Counted per operation, never per pixel; process-wide.
#pragma once

namespace emulator {

struct FramePasses {
    long clears = 0;       // a world set to transparent black, new or filled
    long noise = 0;        // an uncleared world given its noise
    long fills = 0;        // a world filled with a colour
    long copies = 0;       // a world copied whole into another (a read and a write)
    long sourceReads = 0;  // a composite reading its whole source
    long composites = 0;   // a composite reading and writing its whole destination
    long conversions = 0;  // a rasteriser's image converted into a world

    long total() const { return clears + noise + fills + 2 * copies + sourceReads + composites + conversions; }
};

// Totals since the process started.
FramePasses framePasses();

namespace passCount {
void clear();
void noise();
void fill();
void copy();
void sourceRead();
void composite();
void conversion();
}  // namespace passCount

}  // namespace emulator
