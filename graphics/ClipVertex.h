// The vertex records of the 3D rasteriser's face pipeline: camera-space
// vertices as the set-up builds them and clipping cuts them, and screen
// vertices as the projection hands them to the scan converter.
#pragma once

#include <cstdint>

// A camera-space vertex: depth z grows away from the viewer, x to the right,
// y up. u, v are texture coordinates in 0..1 units. A nonzero edge flag draws
// the outline edge from this vertex to the next.
struct ClipVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint8_t edgeFlag = 0;
};

// A projected vertex: x, y in whole pixels (y down), z the camera depth.
struct ScreenVertex {
    int32_t x = 0;
    int32_t y = 0;
    float z = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    int8_t edgeFlag = 0;
};
