// The settings of one render: filled from the checked-out parameters by
// initParams, then by path acquisition and the animation timing.
#pragma once

#include <cstdint>
#include <vector>

#include "hostapi/pf_records.h"
#include "params/param_index.h"

// One segment's length record; the original path stroke rewrites it into
// fractions of its path's total length.
struct trimData {
    double length;
    double start;
    double end;
};

struct myParams {
    PF_EffectWorld inputWorld;
    double downsampleX;
    double downsampleY;
    int32_t pathSource;  // 1: text outlines, 2: a mask
    PF_PathID maskId;
    uint8_t vertexAlpha;
    uint8_t handleAlpha;
    double vertexSize;
    double vertexStrokeWidth;
    bool soloStroke;
    double handleWidth;
    double handleLength;
    bool inheritHandleColor;
    PF_Pixel capStrokeColor;
    double capStrokeWidth;
    PF_Pixel vertexColor;
    PF_Pixel vertexStrokeColor;
    PF_Pixel capColor;
    PF_Pixel handleColor;
    int32_t vertexStyle;
    int32_t capStyle;
    double capSize;
    bool drawVertices;
    bool handlesEnabled;
    bool originalPathEnabled;
    PF_Boolean maskIsOpen;
    double originalPathWidth;
    double originalPathOpacity;
    PF_Pixel originalPathColor;
    std::vector<int32_t> pathOrder;
    std::vector<trimData> maskTrims;
    std::vector<std::vector<trimData>> outlineTrims;
    double maskLength;
    std::vector<double> outlineLengths;
    bool animationEnabled;
    bool animateOriginalPath;
    double completion;
    double stagger;
    int32_t orderModifier;
    std::vector<double> vertexCompletion;
    std::vector<double> pathCompletion;
    double sourceOpacity;
    std::vector<PF_PathVertex> vertices;
    std::vector<std::vector<PF_PathVertex>> outlines;
    PF_CompositeMode compositeMode;
};

// myParams::pathSource values.
enum { pathSourceText = 1, pathSourceMask = 2 };
