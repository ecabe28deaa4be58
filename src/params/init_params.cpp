/*
 * Translates the host's parameter array into the settings record that a render works from. Sizes
 * and widths that need clamping or scaling are first read into locals, outline widths are limited
 * in unscaled pixels, and the downsample factor is applied near the end. Some fields depend on
 * others set earlier, so the order of the assignments matters.
 */
#include "params/init_params.h"

#include <algorithm>

#include "params/param_index.h"

namespace {

double sliderValue(PF_ParamDef** params, int index) { return params[index]->u.fs_d.value; }
PF_Pixel colorValue(PF_ParamDef** params, int index) { return params[index]->u.cd.value; }
A_long popupValue(PF_ParamDef** params, int index) { return params[index]->u.pd.value; }
// Only the low byte counts: 1 reads as on, 256 as off.
bool checkboxValue(PF_ParamDef** params, int index) {
    return static_cast<A_u_char>(params[index]->u.bd.value) != 0;
}

// 100 % gives 254: 2.55 is the nearest double, a little under the decimal.
uint8_t percentToByte(double percent) {
    const double scaled = percent * 2.55;
    // Written as a negated comparison so that NaN also gives 0; converting NaN to an integer would
    // be undefined.
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 255;
    // Truncates instead of rounding: 50 % is just under 127.5 and gives 127.
    return static_cast<uint8_t>(static_cast<int>(scaled));
}

// The host's factor is divided in single precision, so 1/3 is not the nearest double.
double downsampleFactor(const PF_RationalScale& scale) {
    return static_cast<double>(static_cast<float>(scale.num) / static_cast<float>(scale.den));
}

}  // namespace

void initParams(PF_InData* in_data, PF_OutData* /*out_data*/, PF_ParamDef** params, myParams* s) {
    s->inputWorld = params[paramInput]->u.ld;
    s->downsampleX = downsampleFactor(in_data->downsample_x);
    s->downsampleY = downsampleFactor(in_data->downsample_y);

    s->maskId = params[paramMask]->u.path_d.path_id;
    // Popup settings keep the host's numbering from 1, so they compare directly with the shape and
    // order enums.
    s->vertexStyle = popupValue(params, paramVertexStyle);
    const double vertexSize = sliderValue(params, paramVertexSize);
    s->vertexColor = colorValue(params, paramVertexColor);
    const double vertexStrokeWidth = sliderValue(params, paramVertexStrokeWidth);
    s->vertexStrokeColor = colorValue(params, paramVertexStrokeColor);
    s->soloStroke = checkboxValue(params, paramSoloStroke);
    s->handlesEnabled = checkboxValue(params, paramHandlesEnable);
    const double handleWidth = sliderValue(params, paramHandleWidth);
    s->handleColor = colorValue(params, paramHandleColor);
    s->capStyle = popupValue(params, paramCapStyle);
    const double capSize = sliderValue(params, paramCapSize);
    s->inheritHandleColor = checkboxValue(params, paramInheritHandleColor);
    const double capStrokeWidth = sliderValue(params, paramCapStrokeWidth);
    s->capStrokeColor = colorValue(params, paramCapStrokeColor);
    s->originalPathEnabled = checkboxValue(params, paramOriginalPathEnable);
    const double originalPathWidth = sliderValue(params, paramOriginalPathWidth);
    s->originalPathColor = colorValue(params, paramOriginalPathColor);

    // Needs handleColor and inheritHandleColor, so it must stay below both assignments.
    s->capColor = s->inheritHandleColor ? s->handleColor : colorValue(params, paramCapColor);

    s->vertexAlpha = percentToByte(sliderValue(params, paramVertexOpacity));
    s->handleAlpha = percentToByte(sliderValue(params, paramHandleOpacity));
    s->handleLength = sliderValue(params, paramHandleLength) * 0.01;
    s->originalPathOpacity = sliderValue(params, paramOriginalPathOpacity) * 0.01;
    // Stays a double on a scale of about 0 to 255, unlike the path opacity above, which is a
    // fraction from 0 to 1.
    s->sourceOpacity = sliderValue(params, paramSourceOpacity) * 2.55;

    // An outline may be at most twice its mark's size: size 5 with width 20 gives 10, which a
    // factor of 0.5 then turns into 5.
    const double clampedVertexStroke = std::min(vertexStrokeWidth, 2 * vertexSize);
    s->capStrokeWidth = std::min(capStrokeWidth, 2 * capSize);

    s->drawVertices = true;
    s->animationEnabled = checkboxValue(params, paramAnimationEnable);
    // Left untouched while animation is off, so it then keeps the false of a value-initialised
    // record.
    if (s->animationEnabled) s->animateOriginalPath = checkboxValue(params, paramOriginalPathAnimate);

    s->completion = sliderValue(params, paramCompletion) * 0.01;
    s->stagger = sliderValue(params, paramStagger);
    s->orderModifier = popupValue(params, paramOrderModifier);

    // The cap outline width stays unscaled; everything else follows the horizontal factor.
    s->vertexSize = vertexSize * s->downsampleX;
    s->vertexStrokeWidth = clampedVertexStroke * s->downsampleX;
    s->capSize = capSize * s->downsampleX;
    s->handleWidth = handleWidth * s->downsampleX;
    s->originalPathWidth = originalPathWidth * s->downsampleX;

    // Overrides the slider value stored above: without animation the path counts as fully
    // complete, even with Completion at 30 %.
    if (!s->animationEnabled) s->completion = 1.0;
}
