// Small meshes and face streams for the 3D rasteriser's tests, and a way to
// hand it a face given directly in camera space.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/ClipVertex.h"
#include "graphics/MeshArrays.h"
#include "graphics/RasterTarget.h"
#include "graphics/Rasterizer3D.h"
#include "graphics/RenderState3D.h"
#include "graphics/VertexStream.h"

// A plain stream that also answers per-vertex edge flags, laid out like the
// position indices.
class FlaggedStream : public VertexStream {
public:
    const uint8_t* edgeFlags = nullptr;
    const uint8_t* EdgeFlags() const override {
        return edgeFlags == nullptr ? nullptr : edgeFlags + currentOffset;
    }
};

struct TestMesh {
    std::vector<MeshPosition> positions;
    std::vector<MeshTexCoord> texCoords;

    MeshArrays Arrays() const {
        MeshArrays a;
        a.positions = positions.data();
        a.texCoords = texCoords.empty() ? nullptr : texCoords.data();
        a.vertexCount = static_cast<int32_t>(positions.size());
        a.texCoordCount = static_cast<int32_t>(texCoords.size());
        return a;
    }
};

// Faces of perFace vertices over a mesh. Textured faces take their texture
// coordinates through texIndices; the texture itself is never read here.
struct TestFaces {
    int32_t perFace = 3;
    std::vector<int32_t> indices;
    std::vector<int32_t> texIndices;
    std::vector<uint8_t> edgeFlags;
    std::vector<RasterTarget> textures;  // one per face when textured

    FlaggedStream Stream() const {
        FlaggedStream s;
        s.verticesPerFace = perFace;
        s.positionIndices = indices.data();
        s.texCoordIndices = texIndices.empty() ? nullptr : texIndices.data();
        s.edgeFlags = edgeFlags.empty() ? nullptr : edgeFlags.data();
        s.textures = textures.empty() ? nullptr : textures.data();
        return s;
    }
};

// Hands the rasteriser one textured face of these camera-space vertices
// (positions taken as they are) and answers SetupFace's result.
inline bool SetUpCameraSpaceFace(Rasterizer3D& r, const std::vector<ClipVertex>& vertices,
                                 bool farClip = false) {
    TestMesh mesh;
    TestFaces faces;
    faces.perFace = static_cast<int32_t>(vertices.size());
    for (const ClipVertex& v : vertices) {
        faces.indices.push_back(static_cast<int32_t>(mesh.positions.size()));
        faces.texIndices.push_back(static_cast<int32_t>(mesh.texCoords.size()));
        faces.edgeFlags.push_back(v.edgeFlag);
        mesh.positions.push_back({v.x, v.y, v.z, 0});
        mesh.texCoords.push_back({v.u, v.v});
    }
    faces.textures.resize(1);
    RenderState3D state;
    state.farClip = farClip;
    r.BeginCall(state);
    const FlaggedStream stream = faces.Stream();
    return r.SetupFace(mesh.Arrays(), stream, state);
}
