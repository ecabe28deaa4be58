#include "raster/cairo_context.h"

#include <cstdio>

#include "raster/row_converters.h"

namespace {

const char badFormatMessage[] = "Error: Cairo Copy passed bad PF_PixelFormat\n";

}  // namespace

cairoContext::cairoContext(int width, int height, AEGP_SuiteHandler* suites, PF_InData* in_data,
                           int pixelFormat)
    : valid(false),
      handleData(nullptr),
      handle(nullptr),
      inData(in_data),
      pixelFormat(static_cast<PF_PixelFormat>(pixelFormat)),
      surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy),
      cr(cairo_create(surface), cairo_destroy) {
    const PF_HandleSuite2* handles = suites->HandleSuite2();
    handle = handles->host_new_handle(4);
    if (handle) {
        handleData = handles->host_lock_handle(handle);
        if (handleData) valid = true;
    }
    cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.1);
    cairo_set_line_width(cr, 5.0);
}

cairoContext::~cairoContext() {
    cr.release();
    surface.release();
    if (!handle) return;
    // The render may be unwinding from a thrown code: a missing suite here
    // leaves the handle to the host rather than throwing again.
    try {
        AEGP_SuiteHandler own(inData ? inData->pica_basicP : nullptr);
        const PF_HandleSuite2* handles = own.HandleSuite2();
        if (handleData) handles->host_unlock_handle(handle);
        handles->host_dispose_handle(handle);
    } catch (PF_Err) {
    }
}

bool cairoContext::surfaceUsable() const {
    return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

void cairoContext::cairoCopy(PF_LayerDef* world, AEGP_SuiteHandler* suites) {
    AEGP_IterateGenericCallback converter = nullptr;
    switch (pixelFormat) {
        case PF_PixelFormat_ARGB32: converter = cairoCopy8; break;
        case PF_PixelFormat_ARGB64: converter = cairoCopy16; break;
        case PF_PixelFormat_ARGB128: converter = cairoCopy32; break;
        default:
            std::fputs(badFormatMessage, stdout);
            std::fflush(stdout);
            return;
    }
    // An error surface has no memory to read; a world larger than the surface
    // would make the converters read past it.
    if (!surfaceUsable() || !world) return;
    if (world->width > cairo_image_surface_get_width(surface) ||
        world->height > cairo_image_surface_get_height(surface))
        return;

    cairo_surface_flush(surface);
    cairoCopyInfo info;
    info.world = world;
    info.data = cairo_image_surface_get_data(surface);
    info.stride = cairo_image_surface_get_stride(surface);
    if (!info.data && world->width > 0 && world->height > 0) return;

    // Result ignored: the converters never fail, and rows the host did not convert
    // keep what the world held.
    suites->IterateSuite1()->AEGP_IterateGeneric(world->height, &info, converter);
}
