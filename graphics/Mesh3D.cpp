/*
 * Holds triangle meshes in vectors and lends the rasteriser pointers into them through an array
 * record and a face stream. A model object walks its parts either to draw them or to send their
 * bounding boxes, as six quads each, through the same DrawFaces call and then read the hit flag.
 * Vertices and indices have to be set before colours, and each setter renews its pointer after
 * changing its vector.
 */
#include "graphics/Mesh3D.h"

#include "graphics/Rasterizer3D.h"

namespace {

// The box faces of the visibility test, over corners P0..P7 numbered as in
// BoxCorners.
constexpr int32_t kBoxFaces[24] = {0, 1, 2, 3, 1, 5, 7, 2, 7, 6, 4, 5,
                                   6, 3, 0, 4, 0, 1, 5, 4, 3, 2, 7, 6};

// The order of out is tied to kBoxFaces: its second face, 1, 5, 7, 2, is the side where x equals
// c.x. Corners 6 and 7 do not continue the pattern of 2 and 3, so renumbering one table breaks the
// other.
void BoxCorners(const MeshBounds& b, MeshPosition out[8]) {
    const MeshPosition& a = b.corners[0];
    const MeshPosition& c = b.corners[1];
    out[0] = {a.x, a.y, a.z, 0};
    out[1] = {c.x, a.y, a.z, 0};
    out[2] = {c.x, c.y, a.z, 0};
    out[3] = {a.x, c.y, a.z, 0};
    out[4] = {a.x, a.y, c.z, 0};
    out[5] = {c.x, a.y, c.z, 0};
    out[6] = {a.x, c.y, c.z, 0};
    out[7] = {c.x, c.y, c.z, 0};
}

}  // namespace

Mesh3D::Mesh3D() { stream_.verticesPerFace = 3; }

void Mesh3D::SetVertices(const float* points, int32_t count) {
    vertices_.clear();
    for (int32_t i = 0; i < count; ++i) {
        vertices_.push_back({points[3 * i], points[3 * i + 1], points[3 * i + 2], 0});
    }
    // push_back can move the storage, so the pointer is taken only after the loop.
    arrays_.positions = vertices_.empty() ? nullptr : vertices_.data();
    arrays_.vertexCount = static_cast<int32_t>(vertices_.size());
}

void Mesh3D::SetIndices(const int32_t* indices, int32_t n) {
    // A refused list leaves the previous faces in place.
    if (n < 0 || n % 3 != 0) return;
    indices_.assign(indices, indices + n);
    faceCount_ = n / 3;
    stream_.positionIndices = indices_.empty() ? nullptr : indices_.data();
}

void Mesh3D::SetFaceColours(const uint32_t* colours) {
    if (vertices_.empty() || indices_.empty()) return;
    // Reads faceCount_ values, so the caller's array must be at least as long as the face list set
    // before.
    colours_.assign(colours, colours + faceCount_);
    stream_.faceColours = colours_.data();
}

void Mesh3D::Release() {
    vertices_ = {};
    indices_ = {};
    colours_ = {};
    arrays_.positions = nullptr;
    arrays_.vertexCount = 0;
    stream_.positionIndices = nullptr;
    stream_.faceColours = nullptr;
    faceCount_ = 0;
}

Mesh3DBase* ModelObject::PartAt(int32_t index) const {
    if (index < 0 || index >= PartCount()) return nullptr;
    return parts_[static_cast<size_t>(index)].get();
}

void ModelObject::Unload() {
    for (const auto& part : parts_) part->Release();
}

bool ModelObject::HasLoadedPart() const {
    for (const auto& part : parts_) {
        if (part->IsLoaded()) return true;
    }
    return false;
}

void ModelObject::Draw(const RenderState3D& state, Rasterizer3D& rasteriser) {
    for (const auto& part : parts_) {
        // For a part that loads on use, these getters may open and read its file in the middle of
        // a draw.
        const MeshArrays* arrays = part->GetArrays();
        VertexStream* stream = part->GetStream();
        const int32_t faces = part->GetFaceCount();
        if (arrays == nullptr || stream == nullptr || faces == 0) continue;
        rasteriser.DrawFaces(*arrays, *stream, state, faces);
    }
}

bool ModelObject::IsVisible(const RenderState3D& state, Rasterizer3D& rasteriser) const {
    // Works on a copy so the caller's state keeps its flags. Culling is off so that a box face
    // counts whichever way it is turned, and one visible face is enough to answer.
    RenderState3D test = state;
    test.cull = false;
    test.stopAtFirstVisible = true;
    for (const auto& part : parts_) {
        const MeshBounds* bounds = part->GetBounds();
        if (bounds == nullptr) continue;
        MeshPosition corners[8];
        BoxCorners(*bounds, corners);
        MeshArrays box;
        box.positions = corners;
        box.vertexCount = 8;
        VertexStream faces;
        faces.verticesPerFace = 4;
        faces.positionIndices = kBoxFaces;
        rasteriser.DrawFaces(box, faces, test, 6);
        if (rasteriser.HitFlag()) return true;
    }
    return false;
}

RenderState3D MakeModelRenderState() {
    RenderState3D state;
    state.zScale = 1.5f;
    state.transformVertices = true;
    state.stencilPass = true;
    state.colourKey = 0x00FFFFFFu;
    state.alpha = 128;
    return state;
}
