// Parameter indices as the host numbers them (index 0 is the input layer), and the
// popup choice numbers. Stored projects and every rule of the effect rely on them.
#pragma once

enum ParamIndex {
    paramInput = 0,
    paramMode = 1,
    paramMask = 2,
    paramVerticesGroup = 3,
    paramVertexStyle = 4,
    paramVertexSize = 5,
    paramVertexColor = 6,
    paramVertexStrokeGroup = 7,
    paramVertexStrokeWidth = 8,
    paramVertexStrokeColor = 9,
    paramSoloStroke = 10,
    paramVertexStrokeGroupEnd = 11,
    paramVertexOpacity = 12,
    paramVerticesGroupEnd = 13,
    paramHandlesGroup = 14,
    paramHandlesEnable = 15,
    paramHandleWidth = 16,
    paramHandleLength = 17,
    paramHandleColor = 18,
    paramHandleOpacity = 19,
    paramCapsGroup = 20,
    paramCapStyle = 21,
    paramCapSize = 22,
    paramInheritHandleColor = 23,
    paramCapColor = 24,
    paramCapStrokeWidth = 25,
    paramCapStrokeColor = 26,
    paramCapsGroupEnd = 27,
    paramHandlesGroupEnd = 28,
    paramOriginalPathGroup = 29,
    paramOriginalPathEnable = 30,
    paramOriginalPathAnimate = 31,
    paramOriginalPathWidth = 32,
    paramOriginalPathColor = 33,
    paramOriginalPathOpacity = 34,
    paramOriginalPathStyle = 35,
    paramOriginalPathGroupEnd = 36,
    paramAnimationGroup = 37,
    paramAnimationEnable = 38,
    paramCompletion = 39,
    paramStagger = 40,
    paramOrderModifier = 41,
    paramAnimationGroupEnd = 42,
    paramSourceOpacity = 43,
    paramCount = 44,
};

// Popup choices, numbered from 1 as the host stores them.
// Mode (never read by the render: a text layer always uses its outlines).
enum { modeText = 1, modeMask = 2 };
// Vertices > Style and Handles > Caps > Style; choice 2 is a separator line.
enum { shapeNone = 1, shapeSeparator = 2, shapeCircle = 3, shapeDiamond = 4, shapeSquare = 5 };
// Animation > Order Modifier.
enum { orderNone = 1, orderReverse = 2, orderRandom = 3 };
