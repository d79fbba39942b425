// The software 3D renderer that draws landmark models, extruded buildings and
// the vehicle. This file holds its front half: the camera (perspective or
// orthographic), the six clipping planes, the per-face pipeline that builds a
// face's camera-space vertices (through the shared VertexCache), drops faces
// outside the depth range, clips them against the view and projects them to
// screen vertices, ready for scan conversion.
//
// A face is bounded by the fixed pools: at most kPoolSize vertices going in
// and kMaxClippedVertices after clipping; larger faces, and faces naming a
// vertex outside the mesh or the cache, are refused whole (never written
// past). Each instance is used on its owner's drawing thread only (the UI
// thread), which is also the only user of the shared cache and the matrix
// stack.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/ClipVertex.h"
#include "graphics/MeshArrays.h"
#include "graphics/RenderState3D.h"
#include "graphics/VertexStream.h"

class VertexCache;

// a*x + b*y + c*z + d with an inside flag. Which terms a plane uses depends
// on its index: near and far c*z + d (inside compares z with d), left and
// right a*x + c*z + d, top and bottom b*y + c*z + d.
struct ClipPlane {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
    uint8_t inside = 0;
};

class Rasterizer3D {
public:
    static constexpr int32_t kPoolSize = 512;
    // The projection repeats the first vertex after the last.
    static constexpr int32_t kMaxClippedVertices = kPoolSize - 1;
    enum PlaneIndex { kNearPlane = 0, kLeftPlane, kRightPlane, kTopPlane, kBottomPlane, kFarPlane };

    // An empty rasteriser with zeroed planes and the perspective projection;
    // takes a reference on the shared vertex cache.
    Rasterizer3D();
    // Gives the cache reference back (the last one frees the cache).
    ~Rasterizer3D();
    Rasterizer3D(const Rasterizer3D&) = delete;
    Rasterizer3D& operator=(const Rasterizer3D&) = delete;

    // Camera.
    //
    // Perspective with a vertical field of view of fovDegrees (whole
    // degrees; the half angle is truncated), onto width x height pixels,
    // depths nearZ .. farZ in camera units.
    void SetPerspective(int32_t fovDegrees, int32_t width, int32_t height, float nearZ, float farZ);
    // Parallel projection of the box x0..x1, y0..y1 onto width x height
    // pixels. The box must contain x = 0 and y = 0: the inside of each side
    // is the side holding the view axis.
    void SetOrthographic(float x0, float x1, float y0, float y1, int32_t width, int32_t height,
                         float nearZ, float farZ);
    // New near and far planes and depth constants; the rest of the camera
    // stays.
    void SetDepthRange(float nearZ, float farZ);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    float Focal() const { return focal_; }
    float Near() const { return near_; }
    float Far() const { return far_; }
    // (far - near), near and far in 16.16, truncated.
    int32_t DepthSpan() const { return depthSpan_; }
    int32_t NearDepth() const { return nearDepth_; }
    int32_t FarDepth() const { return farDepth_; }
    const ClipPlane& Plane(int index) const { return planes_[index]; }
    bool IsOrthographic() const { return project_ == &Rasterizer3D::ProjectOrthographic; }

    // The face pipeline of one draw call: BeginCall; per face SetupFace,
    // IsInDepthRange, ClipPolygon, Project, ResetFace; EndCall.
    //
    // Chooses the vertex set-up for the call (transformVertices off: the
    // positions are camera space; on: by vertexTransform, another value
    // keeping the previous choice), takes farClip, empties the face.
    void BeginCall(const RenderState3D& state);
    // Builds the stream's current face as the face list, in face order,
    // through the chosen set-up and the shared cache. False with an empty
    // face when the face has no index array, no vertices or more than
    // kPoolSize, or names a position outside the mesh or the cache, or a
    // texture coordinate outside the mesh: such a face is skipped whole.
    bool SetupFace(const MeshArrays& mesh, const VertexStream& stream, const RenderState3D& state);
    // Builds one polygon of the positions first..last (inclusive) through
    // the camera transform and the cache; each vertex's edge flag is its
    // position's, u, v its own texture coordinate when the mesh has them.
    // False with an empty face for a range that is empty, longer than
    // kPoolSize or outside the mesh, its texture coordinates or the cache.
    bool SetupEdgeVertices(const MeshArrays& mesh, int32_t first, int32_t last,
                           const RenderState3D& state);
    // Whether the face can reach the depth range: some vertex lies within
    // near..far, or the face spans it from before near to beyond far. False
    // for an empty face.
    bool IsInDepthRange() const;
    // Clips the face against near, the four sides and, with farClip, far;
    // the face becomes the clipped polygon. False with an empty face when a
    // plane leaves nothing or the polygon would exceed kMaxClippedVertices.
    bool ClipPolygon();
    // Projects the face into the screen vertices, then its first vertex once
    // more; the count is the face's vertex count + 1 (0 for an empty face).
    void Project();
    // Empties the face and the screen vertices.
    void ResetFace();
    // Unless keepVertexCache, forgets the cached vertices of this call.
    void EndCall(const RenderState3D& state);

    // The face: as set up, or clipped after ClipPolygon.
    const ClipVertex* FaceVertices() const { return face_; }
    int32_t FaceVertexCount() const { return faceCount_; }
    const ScreenVertex* ScreenVertices() const { return screen_.get(); }
    int32_t ScreenCount() const { return screenCount_; }

private:
    using SetupRoutine = bool (Rasterizer3D::*)(const MeshArrays&, const VertexStream&,
                                                const RenderState3D&);
    using ProjectRoutine = void (Rasterizer3D::*)();

    bool SetupPassThrough(const MeshArrays& mesh, const VertexStream& stream,
                          const RenderState3D& state);
    bool SetupCamera(const MeshArrays& mesh, const VertexStream& stream,
                     const RenderState3D& state);
    bool SetupMatrixCamera(const MeshArrays& mesh, const VertexStream& stream,
                           const RenderState3D& state);
    bool SetupMatrix(const MeshArrays& mesh, const VertexStream& stream,
                     const RenderState3D& state);
    template <typename Transform>
    bool SetupThroughCache(const MeshArrays& mesh, const VertexStream& stream, Transform transform);

    void ProjectPerspective();
    void ProjectOrthographic();

    ClipPlane PlaneFromPoints(const float p1[3], const float p2[3], const float p3[3]) const;
    void SetNearFar(float nearZ, float farZ);
    void ClipEdge(const ClipVertex& s, const ClipVertex& e, bool sIn, bool eIn, int plane);
    void AppendClipVertex(const ClipVertex& v);
    void StartInputFace();
    void AcquireVertexCache();
    void ReleaseVertexCache();

    // Camera.
    int32_t width_ = 0;
    int32_t height_ = 0;
    float focal_ = 0.0f;
    float halfWidth_ = 0.0f;
    float halfHeight_ = 0.0f;
    float near_ = 0.0f;
    float far_ = 0.0f;
    int32_t depthSpan_ = 0;
    int32_t nearDepth_ = 0;
    int32_t farDepth_ = 0;
    ClipPlane planes_[6];
    bool farClip_ = false;
    ProjectRoutine project_ = &Rasterizer3D::ProjectPerspective;
    float orthoX0_ = 0.0f;
    float orthoY0_ = 0.0f;
    float orthoScaleX_ = 0.0f;
    float orthoScaleY_ = 0.0f;

    // Two pools the clipping stages alternate between (a stage writes the
    // one that does not hold its input); the set-up builds the face in pool
    // B. Heap blocks of exactly kPoolSize, so a fault in the
    // bounds shows under the address sanitiser.
    std::unique_ptr<ClipVertex[]> poolA_;
    std::unique_ptr<ClipVertex[]> poolB_;
    ClipVertex* out_ = nullptr;  // the pool a clipping stage appends to
    int32_t outCount_ = 0;
    bool outOverflow_ = false;
    const ClipVertex* face_ = nullptr;
    int32_t faceCount_ = 0;
    std::unique_ptr<ScreenVertex[]> screen_;
    int32_t screenCount_ = 0;

    VertexCache* cache_ = nullptr;
    int32_t cacheCapacity_ = 0;
    SetupRoutine setup_ = &Rasterizer3D::SetupPassThrough;
};
