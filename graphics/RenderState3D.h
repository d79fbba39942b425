// Everything about one draw call of the 3D rasteriser: the viewer of the
// built-in camera transform, how vertices reach camera space, clipping,
// culling, the fill mode and its switches. Callers build it on the stack and
// pass it by reference; the rasteriser copies what it needs at the start of
// the call. Every field starts zero, off or null.
#pragma once

#include <cstdint>

#include "graphics/MatrixStack.h"

// How DrawFaces reaches camera space when transformVertices is on.
enum class VertexTransform : int32_t {
    kCamera = 0,        // the pose's camera transform
    kMatrixCamera = 1,  // the current matrix, then the camera transform
    kMatrix = 2,        // the current matrix only (it already holds the camera)
};

struct RenderState3D {
    CameraPose pose;
    bool cull = false;
    uint8_t cullSense = 0;  // 0 culls faces turned away from the viewer, 1 those facing it
    float zPivot = 0.0f;
    float zScale = 0.0f;
    bool zScaleOn = false;  // z := (z - zPivot) * zScale + zPivot before the camera transform
    int32_t fillMode = 0;
    bool useMipLevels = false;
    bool stopAtFirstVisible = false;
    bool depthOffsetOn = false;
    float depthOffset1 = 0.0f;
    float depthOffset2 = 0.0f;
    uint8_t priority = 0;
    uint8_t priorityStep = 0;
    bool transformVertices = false;  // off: the positions are camera space already
    bool farClip = false;
    // Another value keeps the set-up of the previous call.
    int32_t vertexTransform = static_cast<int32_t>(VertexTransform::kCamera);
    bool cullInScreenSpace = false;
    uint8_t screenCullSense = 0;
    bool modulate = false;
    bool colourKeyOn = false;
    uint32_t colourKey = 0;
    int32_t stencilValue = 0;  // its low byte, signed
    bool stencilPass = false;
    bool keepVertexCache = false;  // the next call draws the same mesh with the same transform
    bool blend = false;
    bool distanceFade = false;
    bool depthBands = false;
    bool outlines = false;
    bool ignoreTexture = false;
    uint32_t edgeColour = 0;
    bool stipple = false;
    uint8_t alpha = 0;
    bool useFixedColour = false;
    uint32_t fixedColour = 0;
    bool inverseDepth = false;
    bool rowColour = false;
    bool occlusionMarking = false;
};
