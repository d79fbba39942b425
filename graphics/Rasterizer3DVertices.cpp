// The vertex set-up of Rasterizer3D: a face's mesh positions to camera-space
// clip vertices, through the shared cache of transformed vertices.
#include <algorithm>
#include <cstdint>

#include "graphics/MatrixStack.h"
#include "graphics/Rasterizer3D.h"
#include "graphics/VertexCache.h"

namespace {

// The built-in camera transform: the optional z stretch about the pivot,
// then rotation B (mixing x and z) and rotation A (mixing y and that z) of
// the offset from the viewer. The same transform as LoadCamera followed by
// TransformPoint, in its own evaluation order.
ClipVertex CameraTransform(const RenderState3D& state, float x, float y, float z) {
    if (state.zScaleOn) z = (z - state.zPivot) * state.zScale + state.zPivot;
    const CameraPose& p = state.pose;
    const float dx = x - p.x, dy = y - p.y, dz = z - p.z;
    const float t = p.sinB * dx + p.cosB * dz;
    ClipVertex v;
    v.x = p.cosB * dx - p.sinB * dz;
    v.z = p.cosA * t - p.sinA * dy;
    v.y = p.sinA * t + p.cosA * dy;
    return v;
}

ClipVertex MatrixTransform(float x, float y, float z) {
    const float in[3] = {x, y, z};
    float out[3];
    MatrixStack::TransformPoint(in, out);
    ClipVertex v;
    v.x = out[0];
    v.y = out[1];
    v.z = out[2];
    return v;
}

// What the set-up reads of the stream's current face, once checked.
struct FaceIndices {
    int32_t count = 0;
    const int32_t* positions = nullptr;
    // Null unless the face has a texture and the mesh texture coordinates.
    const int32_t* texCoords = nullptr;
    const uint8_t* edgeFlags = nullptr;
};

// False when the face cannot be set up without reading or writing outside
// an array: no indices, no vertices or more than poolSize, a position index
// outside 0 .. min(vertexCount, limit) - 1 or a texture-coordinate index
// outside the mesh's texture coordinates.
bool CheckFace(const MeshArrays& mesh, const VertexStream& stream, int32_t poolSize, int32_t limit,
               FaceIndices& face) {
    face.count = stream.VertexCount();
    face.positions = stream.VertexIndices();
    if (face.count <= 0 || face.count > poolSize || face.positions == nullptr ||
        mesh.positions == nullptr)
        return false;
    face.texCoords = stream.FaceTexture() != nullptr && mesh.texCoords != nullptr
                         ? stream.TexCoordIndices()
                         : nullptr;
    face.edgeFlags = stream.EdgeFlags();
    const int32_t positions = std::min(mesh.vertexCount, limit);
    for (int32_t i = 0; i < face.count; ++i) {
        if (face.positions[i] < 0 || face.positions[i] >= positions) return false;
        if (face.texCoords != nullptr &&
            (face.texCoords[i] < 0 || face.texCoords[i] >= mesh.texCoordCount))
            return false;
    }
    return true;
}

// The face's own per-vertex data: its edge flag and, with a texture, its
// texture coordinates.
void ApplyFaceData(const MeshArrays& mesh, const FaceIndices& face, int32_t i, ClipVertex& v) {
    v.edgeFlag = face.edgeFlags != nullptr ? face.edgeFlags[i] : 0;
    if (face.texCoords != nullptr) {
        const MeshTexCoord& t = mesh.texCoords[face.texCoords[i]];
        v.u = t.u;
        v.v = t.v;
    }
}

}  // namespace

bool Rasterizer3D::SetupPassThrough(const MeshArrays& mesh, const VertexStream& stream,
                                    const RenderState3D&) {
    FaceIndices face;
    if (!CheckFace(mesh, stream, kPoolSize, mesh.vertexCount, face)) return false;
    ClipVertex* dst = poolB_.get();
    for (int32_t i = 0; i < face.count; ++i) {
        const MeshPosition& p = mesh.positions[face.positions[i]];
        ClipVertex v;
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        ApplyFaceData(mesh, face, i, v);
        dst[i] = v;
    }
    faceCount_ = face.count;
    return true;
}

template <typename Transform>
bool Rasterizer3D::SetupThroughCache(const MeshArrays& mesh, const VertexStream& stream,
                                     Transform transform) {
    FaceIndices face;
    if (cache_ == nullptr || !CheckFace(mesh, stream, kPoolSize, cacheCapacity_, face))
        return false;
    ClipVertex* dst = poolB_.get();
    for (int32_t i = 0; i < face.count; ++i) {
        const int32_t k = face.positions[i];
        if (cache_->Has(k)) {
            // Transformed by an earlier face: only the face's own data is new.
            ClipVertex v = cache_->Get(k);
            ApplyFaceData(mesh, face, i, v);
            dst[i] = v;
        } else {
            const MeshPosition& p = mesh.positions[k];
            ClipVertex v = transform(p.x, p.y, p.z);
            ApplyFaceData(mesh, face, i, v);
            cache_->Put(k, v);
            dst[i] = v;
        }
    }
    faceCount_ = face.count;
    return true;
}

bool Rasterizer3D::SetupCamera(const MeshArrays& mesh, const VertexStream& stream,
                               const RenderState3D& state) {
    return SetupThroughCache(mesh, stream, [&state](float x, float y, float z) {
        return CameraTransform(state, x, y, z);
    });
}

bool Rasterizer3D::SetupMatrixCamera(const MeshArrays& mesh, const VertexStream& stream,
                                     const RenderState3D& state) {
    return SetupThroughCache(mesh, stream, [&state](float x, float y, float z) {
        const ClipVertex m = MatrixTransform(x, y, z);
        return CameraTransform(state, m.x, m.y, m.z);
    });
}

bool Rasterizer3D::SetupMatrix(const MeshArrays& mesh, const VertexStream& stream,
                               const RenderState3D&) {
    return SetupThroughCache(mesh, stream, MatrixTransform);
}

bool Rasterizer3D::SetupEdgeVertices(const MeshArrays& mesh, int32_t first, int32_t last,
                                     const RenderState3D& state) {
    StartInputFace();
    if (cache_ == nullptr || mesh.positions == nullptr || first < 0 || last < first ||
        last - first >= kPoolSize || last >= mesh.vertexCount || last >= cacheCapacity_)
        return false;
    const bool hasTexCoords = mesh.texCoords != nullptr;
    if (hasTexCoords && last >= mesh.texCoordCount) return false;
    ClipVertex* dst = poolB_.get();
    for (int32_t k = first; k <= last; ++k) {
        const MeshPosition& p = mesh.positions[k];
        const bool cached = cache_->Has(k);
        ClipVertex v = cached ? cache_->Get(k) : CameraTransform(state, p.x, p.y, p.z);
        v.edgeFlag = static_cast<uint8_t>(p.edgeFlag & 0xFF);
        if (hasTexCoords) {
            v.u = mesh.texCoords[k].u;
            v.v = mesh.texCoords[k].v;
        }
        if (!cached) cache_->Put(k, v);
        dst[k - first] = v;
    }
    faceCount_ = last - first + 1;
    return true;
}
