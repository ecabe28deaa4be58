#include "render/render.h"

#include "base/suite_handler.h"
#include "geometry/original_path.h"
#include "params/init_params.h"
#include "params/param_index.h"
#include "raster/cairo_context.h"
#include "render/completion_sampling.h"
#include "render/effect_world.h"
#include "render/marks.h"
#include "render/order_modifier.h"
#include "render/path_acquisition.h"

namespace {

// The path pixels replace the cleared output's: no host composite.
void drawOriginalPathInto(PF_InData* in_data, AEGP_SuiteHandler& suites, myParams& settings, PF_LayerDef* output,
                          PF_PixelFormat format) {
    cairoContext path(output->width, output->height, &suites, in_data, format);
    drawOriginalPath(nullptr, &settings, &path);
    path.cairoCopy(output, &suites);
}

uint8_t compositeOpacity(double scaled) {
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 255;
    return static_cast<uint8_t>(scaled);
}

// Deep-colour composites read the 16-bit opacity; it always says what the 8-bit one does.
void setOpacity(PF_CompositeMode& mode, uint8_t opacity) {
    mode.opacity = opacity;
    mode.opacitySu = static_cast<A_u_short>((opacity * PF_MAX_CHAN16 + PF_MAX_CHAN8 / 2) / PF_MAX_CHAN8);
}

PF_Err composite(PF_InData* in_data, AEGP_SuiteHandler& suites, const PF_EffectWorld* source, PF_LayerDef* output,
                 const PF_CompositeMode& mode) {
    // Converted surfaces hold straight colour, like every world. Source, temporary
    // world and output share one frame, so the hinted part lands where it came from.
    const PF_Rect& hint = output->extent_hint;
    return suites.WorldTransformSuite1()->transfer_rect(in_data->effect_ref, in_data->quality, PF_MF_Alpha_STRAIGHT,
                                                        in_data->field, &hint, source, &mode, nullptr, hint.left,
                                                        hint.top, output);
}

// Draws one mark surface, converts it into the temporary world and composites it over the output.
template <typename Draw>
void compositeMarks(PF_InData* in_data, AEGP_SuiteHandler& suites, PF_Err& err, myParams& settings,
                    cairoContext& surface, QK_EffectWorld& temp, PF_LayerDef* output, uint8_t opacity, Draw draw) {
    if (!err) draw(&settings, static_cast<cairo_t*>(surface.cr));
    if (!temp.created) return;  // no world to convert into or composite from
    surface.cairoCopy(&temp.world, &suites);
    setOpacity(settings.compositeMode, opacity);
    if (!err) err = composite(in_data, suites, &temp.world, output, settings.compositeMode);
}

}  // namespace

PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    ScopedSuite<PF_WorldSuite2> worldSuite(in_data, kPFWorldSuite, kPFWorldSuiteVersion2, out_data,
                                           "Not able to acquire AEFX Suite.");
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    PF_Err err = worldSuite->PF_GetPixelFormat(output, &format);

    QK_EffectWorld temp(in_data, out_data, worldSuite.get());
    if (!err) err = temp.create(output->width, output->height, format);

    myParams settings{};
    initParams(in_data, out_data, params, &settings);

    cairoContext vertexSurface(output->width, output->height, &suites, in_data, format);
    cairoContext handleSurface(output->width, output->height, &suites, in_data, format);

    // Result ignored: a clear that fails leaves the host's pixels under the drawing,
    // which is no reason to lose the frame.
    PF_FILL(nullptr, nullptr, output);

    AEGP_LayerH layer = nullptr;
    AEGP_ObjectType type = 0;
    if (!err) err = suites.PFInterfaceSuite1()->AEGP_GetEffectLayer(in_data->effect_ref, &layer);
    if (!err) err = suites.LayerSuite11()->AEGP_GetLayerObjectType(layer, &type);
    settings.pathSource = type == AEGP_ObjectType_TEXT ? pathSourceText : pathSourceMask;

    if (settings.pathSource == pathSourceMask && settings.maskId == 0) {
        // Result ignored: with nothing to draw, a copy that fails leaves the cleared frame.
        PF_COPY(&params[paramInput]->u.ld, output, nullptr, nullptr);
        return err;
    }

    if (settings.vertexStyle == shapeNone) settings.drawVertices = false;

    settings.compositeMode.xfer = PF_Xfer_IN_FRONT;
    const uint8_t sourceOpacity = compositeOpacity(settings.sourceOpacity);
    setOpacity(settings.compositeMode, sourceOpacity);
    settings.compositeMode.rgb_only = false;

    if (settings.pathSource == pathSourceText)
        acquireTextOutlines(in_data, suites, layer, err, settings);
    else
        acquireMask(in_data, suites, err, settings);
    fillPathOrder(settings);

    if (settings.animationEnabled) {
        // The mask path is drawn in path order, before the order modifier touches the vertices.
        if (settings.originalPathEnabled && settings.pathSource == pathSourceMask)
            drawOriginalPathInto(in_data, suites, settings, output, format);
        applyOrderModifier(settings);
        sampleVertexCompletion(in_data, err, settings);
        sampleOutlineCompletion(in_data, err, settings);
    }
    if (settings.originalPathEnabled && (settings.pathSource == pathSourceText || !settings.animationEnabled))
        drawOriginalPathInto(in_data, suites, settings, output, format);

    if (settings.sourceOpacity > 1.0) {
        settings.compositeMode.xfer = PF_Xfer_BEHIND;
        setOpacity(settings.compositeMode, sourceOpacity);
        if (!err) err = composite(in_data, suites, &params[paramInput]->u.ld, output, settings.compositeMode);
        settings.compositeMode.xfer = PF_Xfer_IN_FRONT;
    }

    // A closed mask repeats vertex 0 at its end; mark it once.
    if (settings.pathSource == pathSourceMask && !settings.maskIsOpen && !settings.vertices.empty())
        settings.vertices.pop_back();

    if (settings.handlesEnabled) {
        compositeMarks(in_data, suites, err, settings, handleSurface, temp, output, settings.handleAlpha, drawHandles);
        // Result ignored, as for the output's clear: the vertex marks are still drawn.
        if (temp.created) PF_FILL(nullptr, nullptr, &temp.world);
    }
    if (settings.drawVertices)
        compositeMarks(in_data, suites, err, settings, vertexSurface, temp, output, settings.vertexAlpha, drawVertices);
    return err;
}
