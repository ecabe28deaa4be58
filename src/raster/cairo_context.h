// One cairo ARGB32 image surface with its drawing context, sized like the
// output, and its conversion into a host world.
#pragma once

#include <cairo.h>

#include "base/scoped_owner.h"
#include "base/suite_handler.h"
#include "hostapi/pf_records.h"

class cairoContext {
public:
    // Makes the surface and its context, then takes a 4-byte host handle through
    // suites' PF Handle Suite (which throws when the host lacks it; the cairo
    // objects are then freed). Starting source white at alpha 0.1, width 5.
    cairoContext(int width, int height, AEGP_SuiteHandler* suites, PF_InData* in_data, int pixelFormat);
    // Frees the cairo objects, then unlocks and disposes the handle as far as it
    // was allocated and locked, through a suite handler of its own; never throws.
    ~cairoContext();

    cairoContext(const cairoContext&) = delete;
    cairoContext& operator=(const cairoContext&) = delete;

    // Converts the whole surface into world (of the context's size) with the
    // converter of pixelFormat, row by row through AEGP_IterateGeneric. Any other
    // format prints "Error: Cairo Copy passed bad PF_PixelFormat\n" and copies nothing.
    // A surface cairo could not create copies nothing.
    void cairoCopy(PF_LayerDef* world, AEGP_SuiteHandler* suites);

    // True when cairo made the surface; otherwise drawing is a no-op and nothing is copied.
    bool surfaceUsable() const;

    bool valid;             // the handle was allocated and locked
    void* handleData;       // locked memory of handle; read by nothing
    PF_Handle handle;       // 4 bytes of host memory held for the life of the context
    PF_InData* inData;      // the destructor reaches the host's suites through it
    PF_PixelFormat pixelFormat;
    ScopedOwner<cairo_surface_t*, void (*)(cairo_surface_t*)> surface;
    ScopedOwner<cairo_t*, void (*)(cairo_t*)> cr;  // every drawing routine draws through it
};
