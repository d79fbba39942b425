// Buildings of the 3D map drawn as solids: a footprint ring is extruded to
// its height, each wall shaded by its orientation, and the top ring outlined;
// flat landmarks (height 0) are outlined only. The meshes are built anew
// every frame from frame pools (vertices from VertexPool, meshes from
// MeshPool, wall colours from WordPool), collected in an opaque and a
// translucent list, drawn once by DrawLandmarkMeshes and dropped by
// ResetLandmarkMeshes at the end of the frame. Two distance tests help the
// renderer choose which footprints to extrude.
//
// Footprints are expected clockwise seen from above (x east, north up): the
// walls whose screen winding turns them away from the viewer are culled.
// A ring whose vertices do not fit one vertex-pool chunk (more than 1250
// points flat, 625 solid) is skipped. Drawing thread only: the lists and
// pools are process-wide and unguarded.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/Mesh3D.h"

class Rasterizer3D;

// The wall quads of an extruded ring of n points: face k is the wall
// (k, n + k, n + k + 1, k + 1), the last one closing the ring to (n - 1,
// 2n - 1, n, 0). A face's colour is its wall colour, or the mesh colour
// without wall colours.
class WallQuadStream : public VertexStream {
public:
    int32_t VertexCount() const override { return 4; }
    void Rewind() override;
    void NextFace() override;
    const int32_t* VertexIndices() const override { return quad_; }
    const int32_t* TexCoordIndices() const override { return nullptr; }
    const int32_t* NormalIndex() const override { return nullptr; }
    uint32_t FaceColour() const override;
    uint32_t FaceColour2() const override { return 0; }
    const RasterTarget* FaceTexture() const override { return nullptr; }
    const MipSet* FaceMipSet() const override { return nullptr; }

    int32_t ringSize = 0;
    uint32_t colour = 0;
    const uint32_t* wallColours = nullptr;  // one per wall, or null

private:
    int32_t quad_[4] = {0, 0, 0, 0};
};

class ExtrudedMesh : public Mesh3DBase {
public:
    const MeshArrays* GetArrays() override { return &arrays; }
    VertexStream* GetStream() override { return &quads; }
    int32_t GetFaceCount() const override { return quads.ringSize; }
    const MeshBounds* GetBounds() const override { return nullptr; }
    bool IsLoaded() const override { return true; }
    void Release() override {}
    int32_t GetLoadedBytes() const override { return 0; }

    bool flat = false;
    uint32_t edgeColour = 0;
    MeshArrays arrays;
    WallQuadStream quads;
};

// What a map polygon's point buffer answers: the point count and the packed
// ring (word 0: the count in bits 8 and up, then x, y pairs).
struct PackedRingRecord {
    int32_t count = 0;
    const int32_t* ring = nullptr;
};

// Builds the mesh of the packed ring (map units; x east, y north) from the
// frame pools and appends it to the translucent list or the opaque one:
// height 0 gives a flat ring, another height a solid. Answers the meshes
// added: 1, or 0 for an empty ring, one too large for a pool chunk, or full
// pools.
int32_t AddExtrudedMesh(const int32_t* packedRing, float height, uint32_t colour,
                        uint32_t edgeColour, bool translucent);
// The same over a point-buffer record; 0 without adding when its count is
// not positive.
int32_t AddExtrudedMesh(const PackedRingRecord& record, float height, uint32_t colour,
                        uint32_t edgeColour, bool translucent);

// Red, green and blue each times factor, truncated, at most 255; the top
// byte kept.
uint32_t ShadeColour(double factor, uint32_t colour);

// The squared ground distance (x and z) of two points, in single precision,
// stored in d2; whether it is below, respectively above, limit (squared).
bool IsWithinDistance(const float p[3], const float q[3], float limit, float& d2);
bool IsBeyondDistance(const float p[3], const float q[3], float limit, float& d2);

// Draws the opaque meshes in depth bands, then the translucent ones at
// alpha 153: walls of solids culled in screen space, and the outline of the
// top ring (of the ring, for flat meshes) for rings of at most 256 points.
void DrawLandmarkMeshes(const RenderState3D& state, Rasterizer3D& rasteriser);

// The meshes of this frame.
const std::vector<ExtrudedMesh*>& OpaqueLandmarkMeshes();
const std::vector<ExtrudedMesh*>& TranslucentLandmarkMeshes();
// End of frame: both lists emptied; the word, vertex and mesh pools start
// again at their first chunk.
void ResetLandmarkMeshes();
