// The software 3D renderer that draws landmark models, extruded buildings and
// the vehicle. This file holds its front half: the camera (perspective or
// orthographic), the six clipping planes, the per-face pipeline that builds a
// face's camera-space vertices (through the shared VertexCache), drops faces
// outside the depth range, clips them against the view and projects them to
// screen vertices, ready for scan conversion.
//
// The back half scan-converts what the front hands it. DrawFaces fills faces
// through edge tables in every fill mode: 0 affine (flat, banded,
// translucent, faded, stippled, textured, mip-mapped, colour-keyed, texel
// alpha), 1 perspective per row, 2 perspective per pixel, 3 one of those by
// the face's nearness, 4 and 6 stencil and counter adds (colour and depth
// untouched), 7 and 9 with face ids and priorities, 8 inverse depth; modes
// 0, 7 and 9 can then draw the face's flagged edges as depth-tested
// anti-aliased lines. DrawEdges fills one possibly concave outline through
// per-row crossing lists (even-odd rule): filled in fill mode 0, counted
// into the stencil in fill modes 4 and 6. The inverse-depth switch stores
// 2^28 / z with the test reversed (the depth buffer is then cleared to 0).
// A mode that needs the stencil, counter, id or priority buffers (attach
// mode 1) draws nothing into a target attached without them.
//
// The working storage (edge tables, crossing heads and pages, the owned
// buffers of attach mode 1) comes from the allocator given at construction;
// when an allocation fails the rasteriser draws nothing until the next
// successful AttachTarget, and never writes through a missing buffer.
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

#include "base/Allocator.h"
#include "base/HeapAllocator.h"
#include "graphics/ClipVertex.h"
#include "graphics/MeshArrays.h"
#include "graphics/PagedIdMap.h"
#include "graphics/RenderState3D.h"
#include "graphics/VertexStream.h"

class VertexCache;
struct RasterTarget;

// Fill modes of DrawFaces and DrawEdges.
// Mode 5 and values outside 0..9 select nothing: the previous mode's
// driver and routine stay.
enum class FillMode : int32_t {
    kAffine = 0,            // linear depth, affine texture coordinates
    kRowPerspective = 1,    // inverse depth interpolated, perspective-correct per row
    kPixelPerspective = 2,  // inverse depth interpolated, perspective-correct per pixel
    kByDistance = 3,        // mode 2, 1 or 0 as a face vertex is nearer than 100, 200 or not
    kStencil = 4,           // stencil add by the linear depth test
    kCounter = 6,           // with inverse depth: stencil add (or a counter) where stored >= new
    kWithIds = 7,           // flat, linear depth, face ids and priorities
    kInverseDepth = 8,      // needs the inverse-depth switch: inverse depth, affine texels
    kInverseWithIds = 9,    // needs the inverse-depth switch: mode 7 in inverse depth
};

// What fill mode 6 does with the inverse-depth switch on.
enum class CounterMode : int32_t {
    kStencilAdd = 0,        // stencil += stencil value where stored >= new (the default)
    kCounterSubtract = 1,   // 16-bit counter -= counter step where stored >= new
    kCounterWithIdMap = 2,  // counter += step, the id map records the face colour
};

// One row's entry of an edge table: x in 16.16 pixels, texture coordinates
// (16.16 texels in fill mode 0, u * (width - 1) / z * 2^20 in fill mode 2),
// depth in the fill mode's encoding.
struct EdgeEntry {
    int32_t x = 0;
    int32_t u = 0;
    int32_t v = 0;
    int32_t depth = 0;
};

// A crossing of an outline with one row. In a row's head, last is the node
// inserted most recently and count the row's number of crossings.
struct SpanNode {
    int32_t x = 0;  // 16.16 pixels
    int32_t unused1 = 0;
    int32_t unused2 = 0;
    int32_t depth = 0;
    SpanNode* last = nullptr;
    SpanNode* next = nullptr;
    SpanNode* previous = nullptr;
    int32_t count = 0;
};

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
    // Working storage from the heap.
    Rasterizer3D();
    // Working storage from allocator, which outlives the rasteriser.
    explicit Rasterizer3D(Allocator& allocator);
    // Frees the working storage and owned buffers and gives the cache
    // reference back (the last one frees the cache).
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

    // Targets and drawing.
    //
    // Draws into target's pixels with depths in depthTarget's pixels (both
    // borrowed; depthTarget may be null: then nothing is drawn). Both must
    // be target's size. Reallocates the edge tables and crossing lists for
    // the height; mode 1 also allocates and owns a 16-bit id buffer and an
    // 8-bit priority buffer (the stencil shares the id buffer's memory).
    // Ends with the 53-degree perspective, near 1.0, far 1500.0. False,
    // with nothing drawable until the next successful call, when an
    // allocation fails or the target is unusable (null, no pixels, a size
    // below 1 or above 32767).
    bool AttachTarget(const RasterTarget* target, const RasterTarget* depthTarget, int32_t mode);
    bool IsDrawable() const { return drawable_; }
    // Sets every byte of the depth buffer; nothing without one.
    void ClearDepth(uint8_t value);
    // Sets every colour pixel; nothing without a target.
    void FillColour(uint32_t colour);
    // Depth-band translucency of fill mode 0 with blend and depthBands:
    // nearer than limits[0] solid, than limits[1] blended by alpha1, than
    // limits[2] by alpha2, beyond only the depth is written. Limits are
    // 16.16 camera depths.
    void SetDepthBands(const int32_t limits[3], uint8_t alpha1, uint8_t alpha2);
    // Draws faceCount faces of the stream over mesh. Afterwards HitFlag
    // tells whether any face survived the depth-range test and clipping;
    // with stopAtFirstVisible the call stops at the first such face and
    // draws nothing.
    void DrawFaces(const MeshArrays& mesh, VertexStream& stream, const RenderState3D& state,
                   int32_t faceCount);
    // The closed polygon of the positions first..last (inclusive), even-odd:
    // fill mode 0 fills it in edgeColour; 4 adds the stencil value's low
    // byte (signed) to the stencil where the linear depth test passes
    // (stencilPass) or fails; 6 with inverseDepth adds it (or counts, as
    // SetCounterMode says) where the stored depth is at least the inverse
    // depth. The stencil modes need attach
    // mode 1 and never touch colour or depth; other fill modes, and 6
    // without inverseDepth, draw nothing.
    void DrawEdges(const MeshArrays& mesh, const RenderState3D& state, int32_t first, int32_t last);
    bool HitFlag() const { return hit_; }
    // The stencil of attach mode 1 (width * height bytes), or null.
    const uint8_t* Stencil() const { return stencil_; }
    uint32_t FaceColour() const { return faceColour_; }
    void SetFaceColour(uint32_t colour) { faceColour_ = colour; }
    // Pages of 512 crossing nodes held (never shrunk before the next
    // attach).
    int32_t SpanPageCount() const { return static_cast<int32_t>(pageCount_); }
    // The edge tables' row range of the polygon in progress: (height, 0)
    // between polygons.
    int32_t RowTop() const { return top_; }
    int32_t RowBottom() const { return bottom_; }
    const EdgeEntry* LeftEdges() const { return left_; }
    const EdgeEntry* RightEdges() const { return right_; }

    // Attach mode 1's buffers: ids (16-bit; the counter of fill mode 6 and
    // the stencil share their memory) zeroed, every priority set to
    // priority. Nothing without them.
    void ClearIdBuffers(uint8_t priority);
    const uint16_t* Ids() const { return ids_; }
    const uint16_t* Counters() const { return ids_; }
    const uint8_t* Priorities() const { return priorities_; }
    // The id of the last face drawn in fill mode 7 or 9 (counts up, wrapping
    // at 16 bits, across calls).
    uint16_t FaceId() const { return faceId_; }
    uint32_t OutlineColour() const { return outlineColour_; }
    void SetOutlineColour(uint32_t colour) { outlineColour_ = colour; }
    // Fill mode 6 with inverse depth: which routine, and the counter step.
    // Nothing in the program sets them; the default is the stencil add.
    void SetCounterMode(CounterMode mode, uint16_t step);
    // The highest counter value the id map has recorded from a pixel that
    // started below the step.
    uint16_t CounterMaximum() const { return counterMax_; }
    const PagedIdMap& IdMap() const { return idMap_; }

    // Mip levels of the bound texture: level k (record k - 1) halves its
    // size k times; null records are missing levels, and a level smaller
    // than that is treated as missing. Turns the mip switch on with shift 0
    // and the base texture; null turns it off.
    void SetMipLevels(const MipSet* levels);
    // Chooses the level for a texel step (whole texels per pixel): shift 0
    // and the base texture (level -1), then for k = 1..10 shift k and level
    // k - 1 when level k exists and step > 2^k - 1.
    void ChooseMipLevel(int32_t step);
    int32_t MipShift() const { return mipShift_; }
    int32_t MipLevel() const { return mipLevel_; }

    // Depth-tested outline lines.
    //
    // Cohen-Sutherland clipping of the segment to (0, 0)-(width - 1,
    // height - 1), moving the ends (and their depths, proportionally with
    // truncating integer arithmetic) onto the border; the ends may come back
    // swapped. False when nothing of it lies in the target.
    bool ClipLineToTarget(int32_t& x0, int32_t& y0, int32_t& depth0, int32_t& x1, int32_t& y1,
                          int32_t& depth1) const;
    // A one-pixel anti-aliased line in the outline colour, clipped to the
    // target: end pixels solid, the pixels between blended in pairs; a pixel
    // is written (colour and depth) where depth - depth offset 2 is below
    // the stored depth (blended pixels also where equal).
    void DrawDepthLine(int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1,
                       int32_t depth1);
    // As DrawDepthLine, and a passing pixel is written only where the id
    // buffer holds the current face id or the current priority is below the
    // stored one; a written pixel stores the priority. Nothing without
    // attach mode 1's buffers.
    void DrawDepthLineWithIds(int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1,
                              int32_t depth1);
    // As DrawDepthLineWithIds in inverse depth: a pixel passes where the
    // stored depth is below depth + depth offset 2.
    void DrawInverseDepthLineWithIds(int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1,
                                     int32_t depth1);

    // Scan conversion of one screen polygon (count includes the repeated
    // first vertex) with the current switches, then its outline pass; public
    // for the drawing tests, which hand it polygons directly.
    // SetDrawSwitches copies the switches DrawFaces copies (the stencil
    // fields for fill modes 4 and 6, the priorities for 7 and 9, as
    // state.fillMode says); SetTexture binds a texture (null: none) without
    // mip levels. Fill mode 3 here takes the nearness level of the last
    // face DrawFaces drew (0 after each face: the affine path).
    void SetDrawSwitches(const RenderState3D& state);
    void SetTexture(const RasterTarget* texture);
    void FillPolygon(FillMode mode, const ScreenVertex* vertices, int32_t count);
    // Fills one screen outline through the crossing lists in the face
    // colour with the blend switches, as DrawEdges does after projection.
    void DrawEdgesFlat(const ScreenVertex* vertices, int32_t count) {
        DrawOutline(FillMode::kAffine, vertices, count);
    }
    // Fill mode 0, 4 or 6 of DrawEdges after projection.
    void DrawOutline(FillMode mode, const ScreenVertex* vertices, int32_t count);
    // Walks one edge into the tables as fill mode 0's flat walker does.
    void WalkEdgeForTest(const ScreenVertex& a, const ScreenVertex& b);
    void ResetRowRange();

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

    struct EdgeSetup;
    using SpanRoutine = void (Rasterizer3D::*)();
    struct Texture {
        const uint32_t* texels = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        uint32_t uMask = 0;
        uint32_t vMask = 0;
        bool clampU = false;
        bool clampV = false;
    };

    // How a driver walks its edges: flat or textured edges forward or
    // backward, or forward converting each row of inverse depth (and u, v
    // over z) to linear depth (and 16.16 texels).
    enum class Walk { kForward, kBackward, kRowConvert };
    // Encodings of depth and texture coordinates a driver hands its walker.
    enum class Coords { kNone, kAffine, kOverZ, kScaled };
    struct Driver {
        bool inverse = false;
        Coords coords = Coords::kNone;
        Walk flat = Walk::kForward;
        Walk textured = Walk::kForward;
    };
    struct SpanRow;
    struct MipRecord {
        const uint32_t* texels = nullptr;
    };

    void FreeBuffers();
    void FreeEdgeTables();
    void FreeSpanLists();
    bool ResetSpanLists(int32_t rows);
    SpanNode* AllocSpanNode();
    static Driver DriverOf(FillMode mode);
    bool PrepareEdge(const ScreenVertex& p, const ScreenVertex& q, const Driver& driver,
                     bool textured, EdgeSetup& e);
    void WalkEdge(const EdgeSetup& e, Walk walk, bool textured);
    void DrawFaceOutlines(FillMode driver, const ScreenVertex* vertices, int32_t count);
    void InsertCrossings(const EdgeSetup& e);
    void InsertCrossing(int32_t row, int32_t x, int32_t depth);
    SpanRoutine ChooseSpanRoutine(FillMode mode) const;
    template <typename Begin, typename Pixel>
    void AffineSpans(Begin begin, Pixel pixel);
    template <typename Pixel>
    void AffineSpans(Pixel pixel);
    // Affine texels, depth-tested linearly or reversed, optionally times the
    // face colour.
    template <bool kReversed, bool kModulated>
    void AffineTexturedSpans();
    template <typename Write>
    void PerspectiveSpans(Write write);
    template <typename Write, typename Fail>
    void ReversedPerspectiveSpans(Write write, Fail fail);
    void SpanFlat();
    void SpanFlatNearOffset();
    void SpanFlatReversed();
    void SpanFlatReversedOffset();
    void SpanFlatFaded();
    void SpanFlatBands();
    void SpanFlatStippled();
    void SpanFlatAlpha();
    void SpanTexture();
    void SpanTextureReversed();
    void SpanTextureKey();
    void SpanTextureAlpha();
    void SpanTextureAlphaReversed();
    void SpanTextureColour();
    void SpanMipMapped();
    void SpanModulatedReversed();
    void SpanRowColourReversed();
    void SpanPixelFlat();
    void SpanPixelTexture();
    void SpanPixelTextureReversed();
    void SpanPixelModulated();
    void SpanPixelModulatedReversed();
    void SpanPixelModulatedMarking();
    void SpanPixelFaded();
    void SpanPixelMipMapped();
    void SpanColourIds();
    void SpanInverseColourIds();
    void SpanStencilPass();
    void SpanStencilFail();
    void SpanStencilPassConverted();
    void SpanStencilFailConverted();
    void SpanStencilStoredAtLeast();
    void SpanCounterSubtract();
    void SpanCounterIdMap();
    template <typename Pixel>
    void CrossingSpans(Pixel pixel);
    uint32_t Texel(int32_t u, int32_t v) const;
    uint32_t MipTexel(int32_t u, int32_t v) const;
    uint32_t FadeByDistance(uint32_t colour, uint32_t stored, int32_t z) const;
    uint32_t Banded(uint32_t colour, uint32_t stored, int32_t z, bool& write) const;
    template <typename Passes>
    void DepthLine(int32_t x0, int32_t y0, int32_t depth0, int32_t x1, int32_t y1, int32_t depth1,
                   bool withIds, Passes passes);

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

    // Targets and drawing.
    HeapAllocator heap_;
    Allocator* allocator_ = &heap_;
    bool drawable_ = false;
    uint32_t* colour_ = nullptr;     // borrowed
    uint32_t* depth_ = nullptr;      // borrowed
    uint16_t* ids_ = nullptr;        // owned, attach mode 1
    uint8_t* priorities_ = nullptr;  // owned, attach mode 1
    uint8_t* stencil_ = nullptr;     // the first width * height bytes of ids_
    EdgeEntry* left_ = nullptr;
    EdgeEntry* right_ = nullptr;
    int32_t top_ = 0;
    int32_t bottom_ = 0;
    SpanNode* heads_ = nullptr;
    SpanNode** pages_ = nullptr;  // pageCount_ pages of kNodesPerPage nodes
    size_t pageCount_ = 0;
    size_t pageSlots_ = 0;
    int32_t nodeCounter_ = 0;
    int32_t nodeCapacity_ = -1;
    bool nodeFailure_ = false;
    bool listFrame_ = false;  // the flat span routines walk crossing lists
    bool hit_ = false;
    uint32_t faceColour_ = 0;
    uint32_t outlineColour_ = 0;
    bool modulate_ = false;
    bool blend_ = false;
    bool distanceFade_ = false;
    bool depthBands_ = false;
    bool ignoreTexture_ = false;
    bool depthOffsetOn_ = false;
    int32_t depthOffset1_ = 0;
    int32_t depthOffset2_ = 0;
    uint8_t alpha_ = 0;
    int8_t stencilValue_ = 0;
    bool stencilPass_ = false;
    bool inverseDepth_ = false;
    bool mipLevels_ = false;
    bool colourKeyOn_ = false;
    uint32_t colourKey_ = 0x00FFFFFFu;
    bool stipple_ = false;
    bool outlines_ = false;
    bool rowColour_ = false;
    bool occlusionMarking_ = false;
    uint8_t priority_ = 0;
    uint8_t priorityStep_ = 0;
    uint16_t faceId_ = 0;
    CounterMode counterMode_ = CounterMode::kStencilAdd;
    uint16_t counterStep_ = 0;
    uint16_t counterMax_ = 0;
    PagedIdMap idMap_;
    // The driver and span routine of the last mode that selected one; fill
    // mode 5 (and 8 or 9 without inverse depth) keeps them.
    FillMode driver_ = FillMode::kAffine;
    SpanRoutine routine_ = nullptr;
    int32_t nearness_ = 0;  // of the face in progress: 2 nearer than 100, 1 than 200
    MipRecord mips_[10];
    int32_t mipShift_ = 0;
    int32_t mipLevel_ = -1;
    const uint32_t* mipTexels_ = nullptr;  // the chosen level's texels
    int32_t bandLimits_[3] = {0, 0, 0};
    uint8_t bandAlpha1_ = 0;
    uint8_t bandAlpha2_ = 0;
    Texture texture_;
    bool textured_ = false;

    VertexCache* cache_ = nullptr;
    int32_t cacheCapacity_ = 0;
    SetupRoutine setup_ = &Rasterizer3D::SetupPassThrough;
};
