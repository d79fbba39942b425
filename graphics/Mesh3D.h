// Meshes that the 3D rasteriser draws face by face (vehicle and landmark
// models, extruded buildings), and the model object that groups the parts of
// one model with its transform. Mesh3DBase is the common face: arrays, a face
// stream and bounds, plus the loaded state of meshes whose data stays in a
// file until first drawn. Mesh3D is a mesh built in memory from arrays.
// Drawing-thread only, like the rasteriser and the matrix stack.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/MatrixStack.h"
#include "graphics/MeshArrays.h"
#include "graphics/RenderState3D.h"
#include "graphics/VertexStream.h"

class Rasterizer3D;

// A bounding box: two corners, each x, y, z and a flag word (0).
struct MeshBounds {
    MeshPosition corners[2];
};

class Mesh3DBase {
public:
    Mesh3DBase() = default;
    virtual ~Mesh3DBase() = default;
    Mesh3DBase(const Mesh3DBase&) = delete;
    Mesh3DBase& operator=(const Mesh3DBase&) = delete;

    // The arrays, or null when the mesh has none. A mesh that loads on use
    // loads here first.
    virtual const MeshArrays* GetArrays() = 0;
    // The face stream, or null; loads like GetArrays.
    virtual VertexStream* GetStream() = 0;
    virtual int32_t GetFaceCount() const = 0;
    // The bounding box, or null when the mesh keeps none.
    virtual const MeshBounds* GetBounds() const = 0;
    virtual bool IsLoaded() const = 0;
    // Frees the data; the object stays usable (and may load again).
    virtual void Release() = 0;
    // Bytes of loaded data, 0 when not loaded.
    virtual int32_t GetLoadedBytes() const = 0;
};

// A triangle mesh held in memory. Always loaded; counts no loaded bytes.
class Mesh3D : public Mesh3DBase {
public:
    Mesh3D();

    // Replaces the vertices by count points of three floats (x, y, z) each.
    void SetVertices(const float* points, int32_t count);
    // Ignored unless n is a multiple of 3; else n / 3 faces of these vertex
    // indices.
    void SetIndices(const int32_t* indices, int32_t n);
    // One colour per face; ignored until vertices and indices are set.
    void SetFaceColours(const uint32_t* colours);

    const MeshArrays* GetArrays() override { return &arrays_; }
    VertexStream* GetStream() override { return &stream_; }
    int32_t GetFaceCount() const override { return faceCount_; }
    const MeshBounds* GetBounds() const override { return &bounds_; }
    bool IsLoaded() const override { return true; }
    // Frees vertices, indices and colours; 0 faces afterwards.
    void Release() override;
    int32_t GetLoadedBytes() const override { return 0; }

private:
    MeshArrays arrays_;
    VertexStream stream_;
    std::vector<MeshPosition> vertices_;
    std::vector<int32_t> indices_;
    std::vector<uint32_t> colours_;
    int32_t faceCount_ = 0;
    MeshBounds bounds_{};
};

// One object of a model file: position, transform (file transform times a
// uniform 0.01 scale), kind and its parts (owned).
class ModelObject {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    Matrix4 transform{};
    uint8_t kind = 0;

    void AddPart(std::unique_ptr<Mesh3DBase> mesh) { parts_.push_back(std::move(mesh)); }
    int32_t PartCount() const { return static_cast<int32_t>(parts_.size()); }
    // The part, or null for an index outside 0 .. PartCount() - 1.
    Mesh3DBase* PartAt(int32_t index) const;
    // Releases every part.
    void Unload();
    // Whether any part holds loaded data.
    bool HasLoadedPart() const;
    // Draws every part that has arrays, a stream and faces, through the
    // matrix stack's current matrix as the caller has set it.
    void Draw(const RenderState3D& state, Rasterizer3D& rasteriser);
    // Whether a face of some part's bounding box survives clipping: the
    // boxes go through the rasteriser's visibility test, nothing is drawn.
    // False when no part has bounds.
    bool IsVisible(const RenderState3D& state, Rasterizer3D& rasteriser) const;

private:
    std::vector<std::unique_ptr<Mesh3DBase>> parts_;
};

// The model code's starting render state: zScale 1.5, vertices transformed,
// stencil pass on, colour key 0x00FFFFFF, alpha 128, the rest zero or off.
RenderState3D MakeModelRenderState();
