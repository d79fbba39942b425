// The vertex arrays of a mesh as the 3D rasteriser reads them. The arrays are
// borrowed: the mesh's owner keeps them alive across the draw call.
#pragma once

#include <cstdint>

// Record layout of one position entry, 16 bytes: x, y, z (float, world or
// model units), then a word whose low byte is the vertex's edge flag (read
// only by the outline-polygon set-up).
struct MeshPosition {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t edgeFlag = 0;
};

struct MeshTexCoord {
    float u = 0.0f;
    float v = 0.0f;
};

// 16 bytes: x, y, z and a word the rasteriser does not read.
struct MeshNormal {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t reserved = 0;
};

// texCoords and normals may be null. The counts bound every index a face may
// use: a face naming a position at or beyond vertexCount, or a texture
// coordinate at or beyond texCoordCount, is skipped, never read.
struct MeshArrays {
    const MeshPosition* positions = nullptr;
    const MeshTexCoord* texCoords = nullptr;
    const MeshNormal* normals = nullptr;
    int32_t vertexCount = 0;
    int32_t texCoordCount = 0;
    int32_t normalCount = 0;  // object-space culling reads only normals below it
};
