// The back half of the 3D rasteriser: targets, the draw entry points, the
// fill-mode drivers with their edge set-up and walkers, the span routines,
// and the crossing lists of concave outlines.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "graphics/RasterTarget.h"
#include "graphics/Rasterizer3D.h"
#include "graphics/Rasterizer3DPixels.h"

using raster3d::BlendColour;
using raster3d::LinearFromInverse;
using raster3d::Modulate;
using raster3d::TexelFromOverZ;
using raster3d::ToPixel;
using raster3d::Wrap32;

namespace {

// Node n lives in slot n % 512 of page n / 512, so node 513 is slot 1 of page 1. AllocSpanNode
// raises its capacity by the same amount for each page it adds.
constexpr int32_t kNodesPerPage = 512;
// A side this long still lets an on-target x fit int32 once it is shifted to 16.16: 32767 << 16 is
// 2147418112, just under 2^31.
constexpr int32_t kMaxTargetSide = 32767;
constexpr float kLinearScale = 65536.0f;
// Inverse drivers store depth as 2^28 / z, so z = 2 gives 134217728 and nearer points give larger
// numbers. That is why their depth tests run the other way round. At z = 0.125 the value reaches
// 2^31, and ToInt32 saturates from there on.
constexpr float kInverseScale = 268435456.0f;    // 2^28
// Texel coordinates over z carry 20 fraction bits. The per-pixel routines drop 4 of them and
// multiply by the 16.16 linear depth, which leaves exactly 32 fraction bits to shift away.
constexpr float kPerspectiveScale = 1048576.0f;  // 2^20

bool IsPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// Truncates toward zero, saturating outside the int32 range.
int32_t ToInt32(double v) {
    // The comparison is negated so that NaN, which fails every ordered comparison, also lands here
    // and becomes the minimum instead of reaching the cast, where it would be undefined behaviour.
    if (!(v > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

}  // namespace

// One edge made ready by PrepareEdge for either consumer. WalkEdge uses the clamped rows and the
// cuts to fill an edge table; InsertCrossings uses the unclamped rows and works out its own cuts.
// Both divide by rows, which PrepareEdge keeps from being 0 by refusing horizontal edges.
struct Rasterizer3D::EdgeSetup {
    int32_t y0 = 0;  // unclamped ends
    int32_t y1 = 0;
    int32_t y0c = 0;  // clamped ends
    int32_t y1c = 0;
    int32_t cut0 = 0;  // rows each end lay outside
    int32_t cut1 = 0;
    int32_t rows = 0;  // |y1 - y0|
    // x (16.16), depth, u, v at both ends.
    int32_t a[4] = {0, 0, 0, 0};
    int32_t b[4] = {0, 0, 0, 0};
};

// Targets.

void Rasterizer3D::FreeEdgeTables() {
    allocator_->Free(left_);
    allocator_->Free(right_);
    left_ = nullptr;
    right_ = nullptr;
}

// Frees the row heads, each node page and the page index, then returns the counters to the empty
// state. nodeCapacity_ is the highest node number that has a page, so -1 makes the very next
// AllocSpanNode, asking for node 0, allocate one.
void Rasterizer3D::FreeSpanLists() {
    allocator_->Free(heads_);
    heads_ = nullptr;
    for (size_t i = 0; i < pageCount_; ++i) allocator_->Free(pages_[i]);
    allocator_->Free(pages_);
    pages_ = nullptr;
    pageCount_ = 0;
    pageSlots_ = 0;
    nodeCounter_ = 0;
    nodeCapacity_ = -1;
}

void Rasterizer3D::FreeBuffers() {
    FreeEdgeTables();
    FreeSpanLists();
    allocator_->Free(ids_);
    allocator_->Free(priorities_);
    ids_ = nullptr;
    priorities_ = nullptr;
    // The stencil is a second view of the id buffer, not a block of its own, so it is only cleared
    // here and must not be freed separately.
    stencil_ = nullptr;
    drawable_ = false;
}

// Builds one zeroed list head per row and the first node page, so that ordinary outlines need no
// allocation while drawing. A head count of 0 marks an empty row, which is why the memset matters.
// On failure it may leave a partial set behind; AttachTarget then calls FreeBuffers.
bool Rasterizer3D::ResetSpanLists(int32_t rows) {
    FreeSpanLists();
    const size_t headBytes = sizeof(SpanNode) * static_cast<size_t>(rows);
    heads_ = static_cast<SpanNode*>(allocator_->Allocate(headBytes));
    if (heads_ == nullptr) return false;
    std::memset(static_cast<void*>(heads_), 0, headBytes);
    top_ = rows;
    bottom_ = 0;
    // The first page: node numbers 0..511.
    const bool ok = AllocSpanNode() != nullptr;
    // The allocation above was made only to obtain the page. Setting the counter back lets the
    // first real crossing use node 0.
    nodeCounter_ = 0;
    return ok;
}

// Hands out the next node number and adds a page when that number passes the capacity. Pages stay
// in place when the index grows, so pointers to earlier nodes remain valid. Pages are zeroed only
// when allocated; nodes reused after the counter is reset hold old links, and the caller has to
// set next itself. On failure it returns null and leaves the counter as it was.
SpanNode* Rasterizer3D::AllocSpanNode() {
    const int32_t n = nodeCounter_;
    if (n > nodeCapacity_) {
        if (pageCount_ == pageSlots_) {
            const size_t slots = pageSlots_ == 0 ? 4 : pageSlots_ * 2;
            auto** grown = static_cast<SpanNode**>(allocator_->Allocate(sizeof(SpanNode*) * slots));
            if (grown == nullptr) return nullptr;
            // The old index is copied before it is freed, and pages_ is switched only once the new
            // block exists. A failed growth therefore leaves the pages already held reachable for
            // FreeSpanLists. Slots go 4, 8, 16 and so on.
            if (pageCount_ > 0) std::memcpy(grown, pages_, sizeof(SpanNode*) * pageCount_);
            allocator_->Free(pages_);
            pages_ = grown;
            pageSlots_ = slots;
        }
        const size_t bytes = sizeof(SpanNode) * kNodesPerPage;
        auto* page = static_cast<SpanNode*>(allocator_->Allocate(bytes));
        if (page == nullptr) return nullptr;
        std::memset(static_cast<void*>(page), 0, bytes);
        pages_[pageCount_++] = page;
        nodeCapacity_ += kNodesPerPage;
    }
    ++nodeCounter_;
    return &pages_[n / kNodesPerPage][n % kNodesPerPage];
}

// Drops the previous target first, so a refused one leaves nothing attached. Rows have to be
// packed (stride 0 or width * 4), because pixels are addressed as row * width + x. Success without
// a depth target is possible: clearing and filling colour work, but drawable_ stays false and the
// polygon routines draw nothing.
bool Rasterizer3D::AttachTarget(const RasterTarget* target, const RasterTarget* depthTarget,
                                int32_t mode) {
    FreeBuffers();
    colour_ = nullptr;
    depth_ = nullptr;
    if (target == nullptr || target->pixels == nullptr || target->width < 1 || target->height < 1 ||
        target->width > kMaxTargetSide || target->height > kMaxTargetSide ||
        (target->stride != 0 && target->stride != target->width * 4)) {
        return false;
    }
    const int32_t w = target->width;
    const int32_t h = target->height;
    if (depthTarget != nullptr &&
        (depthTarget->pixels == nullptr || depthTarget->width != w || depthTarget->height != h ||
         (depthTarget->stride != 0 && depthTarget->stride != w * 4))) {
        return false;
    }
    colour_ = target->pixels;
    depth_ = depthTarget == nullptr ? nullptr : depthTarget->pixels;

    const size_t tableBytes = sizeof(EdgeEntry) * static_cast<size_t>(h);
    left_ = static_cast<EdgeEntry*>(allocator_->Allocate(tableBytes));
    right_ = static_cast<EdgeEntry*>(allocator_->Allocate(tableBytes));
    bool ok = left_ != nullptr && right_ != nullptr;
    if (ok) {
        std::memset(static_cast<void*>(left_), 0, tableBytes);
        std::memset(static_cast<void*>(right_), 0, tableBytes);
        ok = ResetSpanLists(h);
    }
    // Only mode 1 gets ids, priorities and the stencil. In other modes those pointers stay null,
    // and the routines that need them return without drawing.
    if (ok && mode == 1) {
        const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
        ids_ = static_cast<uint16_t*>(allocator_->Allocate(pixels * sizeof(uint16_t)));
        priorities_ = static_cast<uint8_t*>(allocator_->Allocate(pixels));
        ok = ids_ != nullptr && priorities_ != nullptr;
        if (ok) {
            std::memset(ids_, 0, pixels * sizeof(uint16_t));
            std::memset(priorities_, 0, pixels);
            // Stencil byte i lies inside ids_[i / 2], so byte 5 is part of ids_[2]. Writing ids or
            // counters therefore changes stencil values and the reverse, and clearing the ids
            // clears the stencil too.
            stencil_ = reinterpret_cast<uint8_t*>(ids_);
        }
    }
    SetPerspective(53, w, h, 1.0f, 1500.0f);
    // All allocation failures meet here, so whatever part of the buffers was obtained is released
    // and the object is back in the detached state.
    if (!ok) {
        FreeBuffers();
        colour_ = nullptr;
        depth_ = nullptr;
        return false;
    }
    // The empty row range is taken from height_, so this has to follow the call that receives the
    // new size.
    ResetRowRange();
    drawable_ = depth_ != nullptr;
    return true;
}

// The byte is repeated four times per pixel: 0xFF gives 0xFFFFFFFF, the farthest value for the
// linear tests, while the inverse-depth tests treat 0 as the farthest. The value must match the
// kind of depth that will be drawn next.
void Rasterizer3D::ClearDepth(uint8_t value) {
    if (depth_ == nullptr) return;
    std::memset(depth_, value, static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
}

void Rasterizer3D::FillColour(uint32_t colour) {
    if (colour_ == nullptr) return;
    std::fill(colour_, colour_ + static_cast<size_t>(width_) * static_cast<size_t>(height_),
              colour);
}

// A face claims a pixel's id only where its priority is below the stored one. AttachTarget leaves
// the stored priorities at 0, and no byte is smaller, so a call with a higher value is needed
// before ids are recorded.
void Rasterizer3D::ClearIdBuffers(uint8_t priority) {
    if (ids_ == nullptr || priorities_ == nullptr) return;
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    std::memset(ids_, 0, pixels * sizeof(uint16_t));
    std::memset(priorities_, priority, pixels);
}

void Rasterizer3D::SetCounterMode(CounterMode mode, uint16_t step) {
    counterMode_ = mode;
    counterStep_ = step;
}

// Reads three limits, in the same units as the linear depth values passed to Banded. Banded tests
// them in order, so they should ascend: a limit smaller than the one before it gives an empty
// band.
void Rasterizer3D::SetDepthBands(const int32_t limits[3], uint8_t alpha1, uint8_t alpha2) {
    std::copy(limits, limits + 3, bandLimits_);
    bandAlpha1_ = alpha1;
    bandAlpha2_ = alpha2;
}

// Clears the old texture and its mip levels before looking at the new one, so a null or empty
// texture leaves the face untextured. Any mip set must be given after this call, since this one
// discards it.
void Rasterizer3D::SetTexture(const RasterTarget* texture) {
    textured_ = false;
    texture_ = Texture{};
    SetMipLevels(nullptr);
    if (texture == nullptr || texture->pixels == nullptr || texture->width < 1 ||
        texture->height < 1) {
        return;
    }
    texture_.texels = texture->pixels;
    texture_.width = texture->width;
    texture_.height = texture->height;
    texture_.clampU = !IsPowerOfTwo(texture->width);
    texture_.clampV = !IsPowerOfTwo(texture->height);
    // For a power-of-two side the mask is side - 1, which wraps a coordinate: with width 256, u =
    // 260 becomes 4 and u = -1 becomes 255. Other sides cannot wrap by masking and are clamped
    // instead.
    texture_.uMask = texture_.clampU ? 0xFFFFFFFFu : static_cast<uint32_t>(texture->width - 1);
    texture_.vMask = texture_.clampV ? 0xFFFFFFFFu : static_cast<uint32_t>(texture->height - 1);
    textured_ = true;
}

// Fills the ten records for shifts 1 to 10, with shift k in slot k - 1. A missing or unsuitable
// level keeps null texels, which ChooseMipLevel skips. Without a texture the whole set is ignored,
// as the level sizes are derived from the base texture.
void Rasterizer3D::SetMipLevels(const MipSet* levels) {
    mipLevels_ = levels != nullptr && textured_;
    mipShift_ = 0;
    mipLevel_ = -1;
    mipTexels_ = texture_.texels;
    for (int k = 1; k <= 10; ++k) {
        MipRecord& m = mips_[k - 1];
        m = MipRecord{};
        if (!mipLevels_) continue;
        // A level must hold the base size shifted k times, as the texel
        // index assumes.
        const RasterTarget* t = levels->levels[k - 1];
        const int32_t w = std::max(texture_.width >> k, 1);
        const int32_t h = std::max(texture_.height >> k, 1);
        if (t != nullptr && t->pixels != nullptr && t->width >= w && t->height >= h &&
            (t->stride == 0 || t->stride == t->width * 4)) {
            m.texels = t->pixels;
        }
    }
}

// Picks the largest available level whose factor does not exceed the step, given in whole texels
// per pixel. For step 5, shifts 1 (5 > 1) and 2 (5 > 3) pass and shift 3 (5 > 7) fails, so shift 2
// is used. If that level is missing, shift 1 remains. The shift and the texel pointer change
// together because MipTexel combines them.
void Rasterizer3D::ChooseMipLevel(int32_t step) {
    mipShift_ = 0;
    mipLevel_ = -1;
    for (int32_t k = 1; k <= 10; ++k) {
        if (mips_[k - 1].texels != nullptr && step > (1 << k) - 1) {
            mipShift_ = k;
            mipLevel_ = k - 1;
        }
    }
    mipTexels_ = mipLevel_ < 0 ? texture_.texels : mips_[mipLevel_].texels;
}

// Copies the call's state into the members that ChooseSpanRoutine and the span routines read, once
// before the faces are drawn. Stencil and priority values are taken over only in the modes that
// use them, so other modes leave the previous ones untouched.
void Rasterizer3D::SetDrawSwitches(const RenderState3D& state) {
    const auto mode = static_cast<FillMode>(state.fillMode);
    if (mode == FillMode::kStencil || mode == FillMode::kCounter) {
        stencilValue_ = static_cast<int8_t>(state.stencilValue & 0xFF);
        stencilPass_ = state.stencilPass;
    } else if (mode == FillMode::kWithIds || mode == FillMode::kInverseWithIds) {
        priority_ = state.priority;
        priorityStep_ = state.priorityStep;
    }
    outlines_ = state.outlines;
    rowColour_ = state.rowColour;
    occlusionMarking_ = state.occlusionMarking;
    colourKey_ = state.colourKey;
    // A fixed colour replaces the face colour, and on textured faces that colour shows only
    // through modulation, so it switches modulation on as well.
    modulate_ = state.modulate || state.useFixedColour;
    blend_ = state.blend;
    distanceFade_ = state.distanceFade;
    depthBands_ = state.depthBands;
    stipple_ = state.stipple;
    ignoreTexture_ = state.ignoreTexture;
    alpha_ = state.alpha;
    inverseDepth_ = state.inverseDepth;
    colourKeyOn_ = state.colourKeyOn;
    if (state.depthOffsetOn) {
        // The offset is brought to 16.16, so 0.5 becomes 32768, the unit of linear depths.
        depthOffset1_ = ToInt32(state.depthOffset1 * kLinearScale);
        depthOffset2_ = ToInt32(state.depthOffset2 * kLinearScale);
        depthOffsetOn_ = true;
    } else {
        depthOffset2_ = 0;
        depthOffsetOn_ = false;
    }
}

// Sets an empty range: top_ lies below bottom_, so the row loops run zero times until an edge or a
// crossing widens it. Every fill must end with this, or the next polygon would also scan the last
// one's rows with stale table entries.
void Rasterizer3D::ResetRowRange() {
    top_ = height_;
    bottom_ = 0;
}

// Draw entry points.

void Rasterizer3D::DrawFaces(const MeshArrays& mesh, VertexStream& stream,
                             const RenderState3D& state, int32_t faceCount) {
    SetDrawSwitches(state);
    BeginCall(state);
    stream.Rewind();
    hit_ = false;
    const FillMode mode = static_cast<FillMode>(state.fillMode);
    for (int32_t f = 0; f < faceCount; ++f) {
        // Culls before any set-up work by the sign of the dot product between the face normal and
        // the vector from its first vertex to the pose position. With the vertex at the origin,
        // normal (0, 0, 1) and pose z = -5, d is -5 and cullSense 0 drops the face. Missing or
        // out-of-range indices skip the test and keep the face.
        if (state.cull && !state.cullInScreenSpace) {
            const int32_t* vi = stream.VertexIndices();
            const int32_t* ni = stream.NormalIndex();
            if (vi != nullptr && ni != nullptr && mesh.positions != nullptr &&
                mesh.normals != nullptr && vi[0] >= 0 && vi[0] < mesh.vertexCount && *ni >= 0 &&
                *ni < mesh.normalCount) {
                const MeshPosition& p = mesh.positions[vi[0]];
                const MeshNormal& n = mesh.normals[*ni];
                const float d = (state.pose.z - p.z) * n.z + (state.pose.y - p.y) * n.y +
                                (state.pose.x - p.x) * n.x;
                if ((state.cullSense == 0 && d < 0.0f) || (state.cullSense != 0 && d > 0.0f)) {
                    stream.NextFace();
                    continue;
                }
            }
        }
        if (!SetupFace(mesh, stream, state) || !IsInDepthRange() || !ClipPolygon()) {
            ResetFace();
            stream.NextFace();
            continue;
        }
        hit_ = true;
        // Here only the answer in hit_ is wanted, so the loop stops before anything is projected
        // or painted. EndCall still runs.
        if (state.stopAtFirstVisible) break;
        Project();
        const ScreenVertex* s = ScreenVertices();
        const int32_t count = ScreenCount();
        bool culled = false;
        if (state.cull && state.cullInScreenSpace && count >= 3) {
            const ScreenVertex& s0 = s[0];
            const ScreenVertex& s1 = s[1];
            // The outline ends with a repeat of its first vertex, since FillPolygon joins only
            // neighbouring entries and adds no closing edge. The last distinct vertex is therefore
            // at count - 2.
            const ScreenVertex& sn = s[count - 2];
            // Twice the signed area of the corner at s0, in 64 bits because the products can pass
            // int32. With s0 (0, 0), s1 (10, 0) and sn (0, 10) it is 10 * 10 - 0 = 100, which
            // screenCullSense 0 drops. A value of 0 is kept under either sense.
            const int64_t c = static_cast<int64_t>(sn.y - s0.y) * (s1.x - s0.x) -
                              static_cast<int64_t>(sn.x - s0.x) * (s1.y - s0.y);
            culled = (state.screenCullSense == 0 && c > 0) || (state.screenCullSense != 0 && c < 0);
        }
        if (!culled) {
            nearness_ = 0;
            // One vertex closer than 100 is enough for level 2; otherwise one closer than 200
            // gives level 1. The check for 0 keeps a later vertex from lowering the level.
            // FillPolygon then takes per-pixel perspective for 2, per-row for 1 and affine for 0.
            if (mode == FillMode::kByDistance) {
                for (int32_t i = 0; i < FaceVertexCount(); ++i) {
                    const float z = FaceVertices()[i].z;
                    if (z < 100.0f) {
                        nearness_ = 2;
                    } else if (z < 200.0f && nearness_ == 0) {
                        nearness_ = 1;
                    }
                }
            }
            faceColour_ = state.useFixedColour ? state.fixedColour : stream.FaceColour();
            outlineColour_ = stream.FaceColour2();
            // The texture has to come first: SetTexture drops any mip levels, and SetMipLevels
            // accepts a set only when a texture is in place.
            SetTexture(stream.FaceTexture());
            if (state.useMipLevels) SetMipLevels(stream.FaceMipSet());
            FillPolygon(mode, s, count);
            nearness_ = 0;
        }
        ResetFace();
        stream.NextFace();
    }
    EndCall(state);
}

// Paints the area enclosed by a run of mesh edges, which may be concave, through DrawOutline's
// crossing lists. Only the affine, stencil and counter modes are handled; any other mode returns
// before BeginCall. It sets just the switches DrawOutline and its routines read, so the remaining
// ones keep their values from an earlier call.
void Rasterizer3D::DrawEdges(const MeshArrays& mesh, const RenderState3D& state, int32_t first,
                             int32_t last) {
    const auto mode = static_cast<FillMode>(state.fillMode);
    if (mode == FillMode::kAffine) {
        faceColour_ = state.edgeColour;
    } else if (mode == FillMode::kStencil || mode == FillMode::kCounter) {
        stencilValue_ = static_cast<int8_t>(state.stencilValue & 0xFF);
        stencilPass_ = state.stencilPass;
    } else {
        return;
    }
    blend_ = state.blend;
    distanceFade_ = state.distanceFade;
    alpha_ = state.alpha;
    depthBands_ = state.depthBands;
    inverseDepth_ = state.inverseDepth;
    BeginCall(state);
    if (SetupEdgeVertices(mesh, first, last, state) && IsInDepthRange() && ClipPolygon()) {
        Project();
        DrawOutline(mode, ScreenVertices(), ScreenCount());
    }
    ResetFace();
    EndCall(state);
}

// Edge set-up and walkers.

Rasterizer3D::Driver Rasterizer3D::DriverOf(FillMode mode) {
    switch (mode) {
        case FillMode::kAffine:
            return {false, Coords::kAffine, Walk::kForward, Walk::kBackward};
        case FillMode::kRowPerspective:
            return {true, Coords::kOverZ, Walk::kRowConvert, Walk::kRowConvert};
        case FillMode::kPixelPerspective:
            return {true, Coords::kOverZ, Walk::kBackward, Walk::kForward};
        case FillMode::kStencil:
        case FillMode::kWithIds:
            return {false, Coords::kNone, Walk::kForward, Walk::kForward};
        case FillMode::kCounter:
            return {true, Coords::kNone, Walk::kForward, Walk::kForward};
        case FillMode::kInverseDepth:
            return {true, Coords::kScaled, Walk::kBackward, Walk::kForward};
        case FillMode::kInverseWithIds:
            return {true, Coords::kNone, Walk::kBackward, Walk::kBackward};
        default:
            return {};
    }
}

// Converts an edge to fixed point in the driver's form and widens the row range. It returns false
// for edges that produce no rows, namely horizontal ones and those wholly above or below the
// target. Vertices need a usable z, as its reciprocal scales depth and texels.
bool Rasterizer3D::PrepareEdge(const ScreenVertex& p, const ScreenVertex& q, const Driver& driver,
                               bool textured, EdgeSetup& e) {
    if (p.y == q.y) return false;
    const int32_t last = height_ - 1;
    // Only p widens the range. The outline is closed, so each vertex is the p of some edge, and
    // the end of a skipped horizontal edge is covered by the edge after it.
    bottom_ = std::min(std::max(bottom_, p.y), last);
    top_ = std::max(std::min(top_, p.y), 0);
    if ((p.y < 0 && q.y < 0) || (p.y > last && q.y > last)) return false;
    e.y0 = p.y;
    e.y1 = q.y;
    e.y0c = std::clamp(p.y, 0, last);
    e.y1c = std::clamp(q.y, 0, last);
    // Counts the rows from an outside end to the nearest target row. With 10 rows, y = -3 gives 3
    // and y = 12 gives 3 as well, since the last row is 9.
    e.cut0 = p.y < 0 ? -p.y : (p.y > last ? p.y - last : 0);
    e.cut1 = q.y < 0 ? -q.y : (q.y > last ? q.y - last : 0);
    e.rows = std::abs(q.y - p.y);
    e.a[0] = Wrap32(static_cast<int64_t>(p.x) << 16);
    e.b[0] = Wrap32(static_cast<int64_t>(q.x) << 16);
    const ScreenVertex* ends[2] = {&p, &q};
    int32_t* out[2] = {e.a, e.b};
    const bool coords = textured && driver.coords != Coords::kNone;
    for (int k = 0; k < 2; ++k) {
        const ScreenVertex& s = *ends[k];
        float u = s.u;
        float v = s.v;
        if (coords) {
            // Textures that clamp are sampled a little inside their borders, between 5 and 95
            // percent, while power-of-two ones keep the full range and wrap.
            if (texture_.clampU) u = std::clamp(u, 0.05f, 0.95f);
            if (texture_.clampV) v = std::clamp(v, 0.05f, 0.95f);
        }
        const float tw = static_cast<float>(texture_.width - 1);
        const float th = static_cast<float>(texture_.height - 1);
        const float r = 1.0f / s.z;
        out[k][1] = driver.inverse ? ToInt32(r * kInverseScale) : ToInt32(s.z * kLinearScale);
        out[k][2] = 0;
        out[k][3] = 0;
        if (!coords) continue;
        switch (driver.coords) {
            case Coords::kAffine:
                // The fraction is made 16.16 first and then scaled by side - 1, so u = 1 names the
                // last texel. For u = 0.5 and width 257 this is 32768 * 256 = 8388608, which is
                // texel 128 in 16.16.
                out[k][2] =
                    Wrap32(static_cast<int64_t>(ToInt32(u * kLinearScale)) * (texture_.width - 1));
                out[k][3] =
                    Wrap32(static_cast<int64_t>(ToInt32(v * kLinearScale)) * (texture_.height - 1));
                break;
            case Coords::kOverZ:
                out[k][2] = ToInt32(u * tw * r * kPerspectiveScale);
                out[k][3] = ToInt32(v * th * r * kPerspectiveScale);
                break;
            case Coords::kScaled:
                out[k][2] = ToInt32(u * tw * kLinearScale);
                out[k][3] = ToInt32(v * th * kLinearScale);
                break;
            case Coords::kNone:
                break;
        }
    }
    return true;
}

// Interpolates x, depth, u and v row by row and stores them in left_ for edges going up and right_
// for edges going down. AffineSpans later pairs the two entries of each row, so a polygon may meet
// a row at just one edge per direction; concave outlines use the crossing lists.
void Rasterizer3D::WalkEdge(const EdgeSetup& e, Walk walk, bool textured) {
    const bool up = e.y0c >= e.y1c;
    EdgeEntry* table = up ? left_ : right_;
    const int32_t* from = e.a;
    const int32_t* to = e.b;
    int32_t row = e.y0c;
    int32_t step = 1;
    int32_t cutStart = e.cut0;
    int32_t cutEnd = e.cut1;
    // A backward walk starts at the edge's own first vertex and steps up for rising edges. The
    // other walks always go down, so for rising edges the ends and their cuts trade places. The
    // rows covered are the same, but the truncated steps gather their error at the opposite end.
    if (walk == Walk::kBackward) {
        step = up ? -1 : 1;
    } else if (up) {
        std::swap(from, to);
        row = e.y1c;
        std::swap(cutStart, cutEnd);
    }
    int64_t d[4];
    int64_t cur[4];
    for (int i = 0; i < 4; ++i) {
        // Steps are the full edge's difference divided by its unclamped height, so clipping does
        // not change the slope. The running values are 64-bit, which keeps the additions from
        // overflowing; they are wrapped to 32 bits only when stored.
        d[i] = Wrap32((static_cast<int64_t>(to[i]) - from[i]) / e.rows);
        cur[i] = from[i] + d[i] * cutStart;
    }
    // Both end rows are written, hence the <= below. On a 10-row target an edge from y = -3 to 12
    // has 15 rows and cuts of 3 and 3: count is 12 and k runs from 0 to 9, which fills rows 0 to
    // 9.
    const int32_t count = e.rows - cutStart;
    for (int32_t k = 0; k <= count - cutEnd; ++k) {
        EdgeEntry& entry = table[row];
        entry.x = Wrap32(cur[0]);
        entry.depth = Wrap32(cur[1]);
        entry.u = Wrap32(cur[2]);
        entry.v = Wrap32(cur[3]);
        if (walk == Walk::kRowConvert) {
            // Perspective per row: back to linear depth and 16.16 texels,
            // affine along the row.
            const int32_t w = entry.depth;
            entry.depth = w > 0 ? static_cast<int32_t>(LinearFromInverse(w)) : -1;
            if (textured) {
                entry.u = w > 0 ? TexelFromOverZ(entry.u, w) : 0;
                entry.v = w > 0 ? TexelFromOverZ(entry.v, w) : 0;
            }
        }
        row += step;
        for (int i = 0; i < 4; ++i) cur[i] += d[i];
    }
}

void Rasterizer3D::WalkEdgeForTest(const ScreenVertex& a, const ScreenVertex& b) {
    if (!drawable_) return;
    EdgeSetup e;
    if (PrepareEdge(a, b, DriverOf(FillMode::kAffine), false, e)) {
        WalkEdge(e, Walk::kForward, false);
    }
}

// Fills one polygon through the edge tables: choose driver and routine, write the edges, then let
// the routine scan the rows. Each edge direction has one entry per row, so the outline must be
// convex. The list must repeat its first vertex at the end.
void Rasterizer3D::FillPolygon(FillMode mode, const ScreenVertex* vertices, int32_t count) {
    if (!drawable_ || count < 3) return;
    const auto m = static_cast<int32_t>(mode);
    // Mode 5 and unknown modes select nothing: the previous driver runs.
    if (m >= 0 && m <= 9 && m != 5) driver_ = mode;
    FillMode driver = driver_;
    if (driver == FillMode::kByDistance) {
        driver = nearness_ == 2   ? FillMode::kPixelPerspective
                 : nearness_ == 1 ? FillMode::kRowPerspective
                                  : FillMode::kAffine;
    }
    // A driver without a routine for these switches keeps the previous one.
    if (const SpanRoutine chosen = ChooseSpanRoutine(driver)) routine_ = chosen;
    if (routine_ == nullptr) return;
    const Driver d = DriverOf(driver);
    const bool textured = textured_ && !ignoreTexture_ && d.coords != Coords::kNone;
    const bool withIds = driver == FillMode::kWithIds || driver == FillMode::kInverseWithIds;
    // Raised before drawing so that all pixels this polygon claims, outlines included, share one
    // new id.
    if (withIds) ++faceId_;
    for (int32_t i = 0; i + 1 < count; ++i) {
        EdgeSetup e;
        if (PrepareEdge(vertices[i], vertices[i + 1], d, textured, e)) {
            WalkEdge(e, textured ? d.textured : d.flat, textured);
        }
    }
    // The shared routines read this flag to choose between edge tables and crossing lists. Only
    // the tables have been filled here, so it must be false before the call.
    listFrame_ = false;
    (this->*routine_)();
    ResetRowRange();
    // Outlines follow the fill and are tested against the depth it has just written. The modes
    // they serve need no nearness choice of their own.
    if (outlines_ && (driver == FillMode::kAffine || withIds)) {
        DrawFaceOutlines(driver, vertices, count);
    }
}

void Rasterizer3D::DrawFaceOutlines(FillMode driver, const ScreenVertex* vertices, int32_t count) {
    const bool withIds = driver != FillMode::kAffine;
    const bool inverse = driver == FillMode::kInverseWithIds;
    // Outline pixels are drawn with a shifted priority, undone at the end. The byte arithmetic may
    // wrap but still restores the value: 250 with step 10 becomes 4, and 4 - 10 gives 250 again.
    if (withIds) priority_ = static_cast<uint8_t>(priority_ + priorityStep_);
    for (int32_t i = 0; i + 1 < count; ++i) {
        const ScreenVertex& a = vertices[i];
        const ScreenVertex& b = vertices[i + 1];
        // The flag on an edge's first vertex decides whether that edge is drawn.
        if (a.edgeFlag == 0) continue;
        // The line's depth must be in the same form as the buffer the driver fills: for z = 2 that
        // is 131072 linear or 134217728 inverse.
        const int32_t da = inverse ? ToInt32(kInverseScale / a.z) : ToInt32(a.z * kLinearScale);
        const int32_t db = inverse ? ToInt32(kInverseScale / b.z) : ToInt32(b.z * kLinearScale);
        if (!withIds) {
            DrawDepthLine(a.x, a.y, da, b.x, b.y, db);
        } else if (inverse) {
            DrawInverseDepthLineWithIds(a.x, a.y, da, b.x, b.y, db);
        } else {
            DrawDepthLineWithIds(a.x, a.y, da, b.x, b.y, db);
        }
    }
    if (withIds) priority_ = static_cast<uint8_t>(priority_ - priorityStep_);
}

// The order of the tests sets which switch wins when several are on. For flat affine faces the
// depth offset comes first, and fade, stipple and bands count only with blending on, in that
// order. A null result tells FillPolygon to keep the routine of an earlier face.
Rasterizer3D::SpanRoutine Rasterizer3D::ChooseSpanRoutine(FillMode mode) const {
    const bool textured = textured_ && !ignoreTexture_;
    switch (mode) {
        case FillMode::kAffine:
            if (!textured) {
                if (depthOffsetOn_) return &Rasterizer3D::SpanFlatNearOffset;
                if (!blend_) return &Rasterizer3D::SpanFlat;
                if (distanceFade_) return &Rasterizer3D::SpanFlatFaded;
                if (stipple_) return &Rasterizer3D::SpanFlatStippled;
                if (depthBands_) return &Rasterizer3D::SpanFlatBands;
                return &Rasterizer3D::SpanFlatAlpha;
            }
            if (mipLevels_) return &Rasterizer3D::SpanMipMapped;
            if (modulate_) return &Rasterizer3D::SpanTextureColour;
            if (!depthOffsetOn_) return &Rasterizer3D::SpanTexture;
            if (colourKeyOn_) return &Rasterizer3D::SpanTextureKey;
            if (blend_) return &Rasterizer3D::SpanTextureAlpha;
            return &Rasterizer3D::SpanFlatNearOffset;
        case FillMode::kRowPerspective:
            if (!textured) return &Rasterizer3D::SpanFlat;
            return mipLevels_ ? &Rasterizer3D::SpanMipMapped : &Rasterizer3D::SpanTexture;
        case FillMode::kPixelPerspective:
            if (!textured) {
                // The tables hold inverse depth in this mode. If the buffer does too, the flat
                // routine can compare it directly; otherwise SpanPixelFlat converts each pixel to
                // linear depth first.
                if (!inverseDepth_) return &Rasterizer3D::SpanPixelFlat;
                return depthOffsetOn_ ? &Rasterizer3D::SpanFlatReversedOffset
                                      : &Rasterizer3D::SpanFlatReversed;
            }
            if (inverseDepth_) {
                if (!modulate_) return &Rasterizer3D::SpanPixelTextureReversed;
                return occlusionMarking_ ? &Rasterizer3D::SpanPixelModulatedMarking
                                         : &Rasterizer3D::SpanPixelModulatedReversed;
            }
            if (mipLevels_) return &Rasterizer3D::SpanPixelMipMapped;
            if (modulate_) return &Rasterizer3D::SpanPixelModulated;
            if (blend_ && distanceFade_) return &Rasterizer3D::SpanPixelFaded;
            return &Rasterizer3D::SpanPixelTexture;
        case FillMode::kStencil:
            return stencilPass_ ? &Rasterizer3D::SpanStencilPass : &Rasterizer3D::SpanStencilFail;
        case FillMode::kCounter:
            if (!inverseDepth_) {
                return stencilPass_ ? &Rasterizer3D::SpanStencilPassConverted
                                    : &Rasterizer3D::SpanStencilFailConverted;
            }
            switch (counterMode_) {
                case CounterMode::kCounterSubtract:
                    return &Rasterizer3D::SpanCounterSubtract;
                case CounterMode::kCounterWithIdMap:
                    return &Rasterizer3D::SpanCounterIdMap;
                default:
                    return &Rasterizer3D::SpanStencilStoredAtLeast;
            }
        case FillMode::kWithIds:
            return &Rasterizer3D::SpanColourIds;
        case FillMode::kInverseDepth:
            if (!inverseDepth_) return nullptr;
            if (!textured) return &Rasterizer3D::SpanFlatReversed;
            if (!depthOffsetOn_) {
                if (!modulate_) return &Rasterizer3D::SpanTextureReversed;
                return rowColour_ ? &Rasterizer3D::SpanRowColourReversed
                                  : &Rasterizer3D::SpanModulatedReversed;
            }
            return blend_ ? &Rasterizer3D::SpanTextureAlphaReversed : nullptr;
        case FillMode::kInverseWithIds:
            return inverseDepth_ ? &Rasterizer3D::SpanInverseColourIds : nullptr;
        default:
            return nullptr;
    }
}

// Span frames.

// One row's span as the edge-table frame hands it to a routine's row hook:
// the table entries, the pixel count minus one (n >= 1), and the start
// values and per-pixel steps after clipping.
struct Rasterizer3D::SpanRow {
    const EdgeEntry* l;
    const EdgeEntry* r;
    int64_t n;
    int32_t depth, u, v;
    int32_t dd, du, dv;
};

template <typename Begin, typename Pixel>
void Rasterizer3D::AffineSpans(Begin begin, Pixel pixel) {
    const int32_t last = width_ - 1;
    for (int32_t row = bottom_; row >= top_; --row) {
        const EdgeEntry& l = left_[row];
        const EdgeEntry& r = right_[row];
        const int32_t xl = ToPixel(l.x);
        const int32_t xr = ToPixel(r.x);
        if (xl == xr) continue;
        if ((xl < 0 && xr < 0) || (xl > last && xr > last)) continue;
        const int32_t dir = xl > xr ? 1 : -1;
        const int64_t n = std::abs(static_cast<int64_t>(xl) - xr);
        int32_t start = xr;
        int64_t skipped = 0;
        // Off-target pixels are skipped by advancing the values instead of looping. With width 5,
        // xr = -4 and xl = 6, skipped is 4, the steps divide by n = 10, and the five pixels 0 to 4
        // are drawn with depth starting at r.depth + 4 * dd.
        if (start < 0) {
            skipped = -static_cast<int64_t>(start);
            start = 0;
        } else if (start > last) {
            skipped = static_cast<int64_t>(start) - last;
            start = last;
        }
        const int32_t end = std::clamp(xl, 0, last);
        const int64_t dd = Wrap32((static_cast<int64_t>(l.depth) - r.depth) / n);
        const int64_t du = Wrap32((static_cast<int64_t>(l.u) - r.u) / n);
        const int64_t dv = Wrap32((static_cast<int64_t>(l.v) - r.v) / n);
        int64_t depth = r.depth + dd * skipped;
        int64_t u = r.u + du * skipped;
        int64_t v = r.v + dv * skipped;
        const SpanRow span{&l,
                           &r,
                           n,
                           Wrap32(depth),
                           Wrap32(u),
                           Wrap32(v),
                           static_cast<int32_t>(dd),
                           static_cast<int32_t>(du),
                           static_cast<int32_t>(dv)};
        if (!begin(span)) continue;
        const int32_t count = std::abs(end - start) + 1;
        size_t index =
            static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(start);
        for (int32_t k = 0; k < count; ++k) {
            pixel(index, Wrap32(depth), Wrap32(u), Wrap32(v));
            // When dir is -1 it converts to the largest size_t, and unsigned wrap-around makes the
            // addition move back by one pixel.
            index += dir;
            depth += dd;
            u += du;
            v += dv;
        }
    }
}

template <typename Pixel>
void Rasterizer3D::AffineSpans(Pixel pixel) {
    AffineSpans([](const SpanRow&) { return true; }, pixel);
}

template <typename Pixel>
void Rasterizer3D::CrossingSpans(Pixel pixel) {
    const int32_t last = width_ - 1;
    for (int32_t row = bottom_; row >= top_; --row) {
        SpanNode& head = heads_[row];
        // After a failed node allocation the lists are incomplete and would pair the wrong
        // crossings, so nothing is painted. The loop still runs because the heads below have to be
        // emptied.
        if (!nodeFailure_ && head.count >= 2) {
            for (const SpanNode* p = head.next; p != nullptr && p->next != nullptr;
                 p = p->next->next) {
                const SpanNode& a = *p;
                const SpanNode& b = *p->next;
                const int32_t xa = ToPixel(a.x);
                const int32_t xb = ToPixel(b.x);
                if (xa == xb) continue;
                const int32_t dir = xb > xa ? 1 : -1;
                // Crossings at x = 3 and 7 paint pixels 3 to 6. Leaving out the second one keeps a
                // span that starts at that pixel from touching it twice, which would count double
                // in the stencil and counter routines.
                const int32_t xEnd = xb - dir;  // the second crossing's pixel stays
                if ((xa < 0 && xEnd < 0) || (xa > last && xEnd > last)) continue;
                const int64_t n = std::abs(static_cast<int64_t>(xb) - xa);
                int32_t start = xa;
                int64_t skipped = 0;
                if (start < 0) {
                    skipped = -static_cast<int64_t>(start);
                    start = 0;
                } else if (start > last) {
                    skipped = static_cast<int64_t>(start) - last;
                    start = last;
                }
                const int32_t end = std::clamp(xEnd, 0, last);
                const int64_t dd = Wrap32((static_cast<int64_t>(b.depth) - a.depth) / n);
                int64_t depth = a.depth + dd * skipped;
                const int32_t count = std::abs(end - start) + 1;
                size_t index = static_cast<size_t>(row) * static_cast<size_t>(width_) +
                               static_cast<size_t>(start);
                for (int32_t k = 0; k < count; ++k) {
                    pixel(index, Wrap32(depth), 0, 0);
                    index += dir;
                    depth += dd;
                }
            }
        }
        // The nodes are reused for the next outline, so a head that kept its links would point
        // into another row's list.
        head.next = nullptr;
        head.count = 0;
    }
}

// Pixel writers.

uint32_t Rasterizer3D::Texel(int32_t u, int32_t v) const {
    if (texture_.clampU) {
        u = std::clamp(u, 0, texture_.width - 1);
    } else {
        u = static_cast<int32_t>(static_cast<uint32_t>(u) & texture_.uMask);
    }
    if (texture_.clampV) {
        v = std::clamp(v, 0, texture_.height - 1);
    } else {
        v = static_cast<int32_t>(static_cast<uint32_t>(v) & texture_.vMask);
    }
    return texture_.texels[static_cast<size_t>(u) +
                           static_cast<size_t>(texture_.width) * static_cast<size_t>(v)];
}

// The texel of 16.16 coordinates in the chosen mip level: both reduced by
// the level's shift, masked (power-of-two sizes) or clamped to the level.
uint32_t Rasterizer3D::MipTexel(int32_t u, int32_t v) const {
    // For shift 2, texel 40 of the base becomes 40 >> 2 = 10 in the level, and rows are a quarter
    // of the base width apart. The shift must be the one ChooseMipLevel set along with mipTexels_.
    const int32_t s = mipShift_;
    const int32_t w = std::max(texture_.width >> s, 1);
    const int32_t h = std::max(texture_.height >> s, 1);
    int32_t tu = (u >> s) >> 16;
    int32_t tv = (v >> s) >> 16;
    tu = texture_.clampU ? std::clamp(tu, 0, w - 1)
                         : static_cast<int32_t>(static_cast<uint32_t>(tu) & (texture_.uMask >> s));
    tv = texture_.clampV ? std::clamp(tv, 0, h - 1)
                         : static_cast<int32_t>(static_cast<uint32_t>(tv) & (texture_.vMask >> s));
    return mipTexels_[static_cast<size_t>(tu) +
                      static_cast<size_t>(texture_.width >> s) * static_cast<size_t>(tv)];
}

// Weakens colour with distance over the depth span. A quarter of the way in, t is 16384 and a is
// 192, so the colour is kept whole; halfway, a is 128 and blending with the stored pixel begins at
// that weight. It falls to 0 at the far depth. The first test also keeps the division from meeting
// a zero span.
uint32_t Rasterizer3D::FadeByDistance(uint32_t colour, uint32_t stored, int32_t z) const {
    if (depthSpan_ <= 0) return colour;
    const int64_t t = ((static_cast<int64_t>(z) - nearDepth_) << 16) / depthSpan_;
    const int64_t a = 256 - (t >> 8);
    if (a > 128) return colour;
    // Beyond the far depth the weight would turn negative and push the
    // channels past their range: such a pixel keeps what is there.
    return BlendColour(stored, colour, static_cast<int32_t>(std::max<int64_t>(a, 0)));
}

// Blends by the band of depth z; write false beyond the last band (only the
// depth is written there).
uint32_t Rasterizer3D::Banded(uint32_t colour, uint32_t stored, int32_t z, bool& write) const {
    // Unsigned comparison puts a negative depth beyond the last band rather than in the first.
    const uint32_t d = static_cast<uint32_t>(z);
    write = true;
    if (d < static_cast<uint32_t>(bandLimits_[0])) return colour;
    if (d < static_cast<uint32_t>(bandLimits_[1])) return BlendColour(stored, colour, bandAlpha1_);
    if (d < static_cast<uint32_t>(bandLimits_[2])) return BlendColour(stored, colour, bandAlpha2_);
    write = false;
    return stored;
}

namespace {

// The depth tests: linear (new < stored), linear with the near offset
// (new - offset < stored), reversed for inverse depth (stored < new) and
// reversed with the offset (stored < new + offset); unsigned throughout.
bool Nearer(int32_t d, uint32_t stored) { return static_cast<uint32_t>(d) < stored; }
// The offset only loosens the test, and callers store the plain depth. With d = 100, offset 40 and
// stored 80, 60 < 80 passes and 100 is written. The subtraction wraps, so d = 30 with offset 40
// becomes 4294967286 and fails against ordinary stored depths.
bool NearerOffset(int32_t d, int32_t offset, uint32_t stored) {
    return static_cast<uint32_t>(d) - static_cast<uint32_t>(offset) < stored;
}
bool Reversed(int32_t d, uint32_t stored) { return stored < static_cast<uint32_t>(d); }
// Larger inverse depths are nearer, so the offset is added: stored 100, d = 80 and offset 40 give
// 100 < 120, which passes.
bool ReversedOffset(int32_t d, int32_t offset, uint32_t stored) {
    return stored < static_cast<uint32_t>(d) + static_cast<uint32_t>(offset);
}

}  // namespace

// Routines that serve both the edge tables and the crossing lists.
#define TROVIKA_SPAN(pixel)       \
    do {                          \
        if (listFrame_) {         \
            CrossingSpans(pixel); \
        } else {                  \
            AffineSpans(pixel);   \
        }                         \
    } while (false)

// A pixel at exactly the stored depth fails, so of two faces at equal depth the one drawn first
// stays.
void Rasterizer3D::SpanFlat() {
    const auto pixel = [this](size_t i, int32_t d, int32_t, int32_t) {
        if (Nearer(d, depth_[i])) {
            colour_[i] = faceColour_;
            depth_[i] = static_cast<uint32_t>(d);
        }
    };
    TROVIKA_SPAN(pixel);
}

void Rasterizer3D::SpanFlatFaded() {
    const auto pixel = [this](size_t i, int32_t d, int32_t, int32_t) {
        if (Nearer(d, depth_[i])) {
            colour_[i] = FadeByDistance(faceColour_, colour_[i], d);
            depth_[i] = static_cast<uint32_t>(d);
        }
    };
    TROVIKA_SPAN(pixel);
}

void Rasterizer3D::SpanFlatBands() {
    const auto pixel = [this](size_t i, int32_t d, int32_t, int32_t) {
        if (Nearer(d, depth_[i])) {
            bool write = false;
            const uint32_t c = Banded(faceColour_, colour_[i], d, write);
            if (write) colour_[i] = c;
            depth_[i] = static_cast<uint32_t>(d);
        }
    };
    TROVIKA_SPAN(pixel);
}

void Rasterizer3D::SpanFlatAlpha() {
    const auto pixel = [this](size_t i, int32_t d, int32_t, int32_t) {
        if (Nearer(d, depth_[i])) {
            colour_[i] = BlendColour(colour_[i], faceColour_, alpha_);
            depth_[i] = static_cast<uint32_t>(d);
        }
    };
    TROVIKA_SPAN(pixel);
}

// Stencil and counter adds: colour and depth stay as they are. The stencil
// and the counters live in attach mode 1's id buffer; without it nothing is
// counted.

void Rasterizer3D::SpanStencilPass() {
    if (stencil_ == nullptr) return;
    const auto pixel = [this](size_t i, int32_t d, int32_t, int32_t) {
        if (Nearer(d, depth_[i])) stencil_[i] = static_cast<uint8_t>(stencil_[i] + stencilValue_);
    };
    TROVIKA_SPAN(pixel);
}

void Rasterizer3D::SpanStencilFail() {
    if (stencil_ == nullptr) return;
    const auto pixel = [this](size_t i, int32_t d, int32_t, int32_t) {
        if (!Nearer(d, depth_[i])) stencil_[i] = static_cast<uint8_t>(stencil_[i] + stencilValue_);
    };
    TROVIKA_SPAN(pixel);
}

// The tables hold inverse depth here while the buffer is linear, so each pixel is converted before
// the test. A w of 0 or less has no depth and is counted neither here nor in the matching fail
// routine.
void Rasterizer3D::SpanStencilPassConverted() {
    if (stencil_ == nullptr) return;
    const auto pixel = [this](size_t i, int32_t w, int32_t, int32_t) {
        if (w > 0 && LinearFromInverse(w) < depth_[i])
            stencil_[i] = static_cast<uint8_t>(stencil_[i] + stencilValue_);
    };
    TROVIKA_SPAN(pixel);
}

void Rasterizer3D::SpanStencilFailConverted() {
    if (stencil_ == nullptr) return;
    const auto pixel = [this](size_t i, int32_t w, int32_t, int32_t) {
        if (w > 0 && LinearFromInverse(w) >= depth_[i])
            stencil_[i] = static_cast<uint8_t>(stencil_[i] + stencilValue_);
    };
    TROVIKA_SPAN(pixel);
}

// Counts where the stored inverse depth is at least the face's, which means the face lies at or
// behind what is already drawn.
void Rasterizer3D::SpanStencilStoredAtLeast() {
    if (stencil_ == nullptr) return;
    const auto pixel = [this](size_t i, int32_t d, int32_t, int32_t) {
        if (!Reversed(d, depth_[i]))
            stencil_[i] = static_cast<uint8_t>(stencil_[i] + stencilValue_);
    };
    TROVIKA_SPAN(pixel);
}

void Rasterizer3D::SpanCounterSubtract() {
    if (ids_ == nullptr) return;
    const auto pixel = [this](size_t i, int32_t d, int32_t, int32_t) {
        if (!Reversed(d, depth_[i])) ids_[i] = static_cast<uint16_t>(ids_[i] - counterStep_);
    };
    TROVIKA_SPAN(pixel);
}

// Adds the step where the face is not in front and records the face colour under the new counter
// value. The maximum rises only from pixels whose old value was below one step: with step 16, an
// old 3 gives 19 and may raise it, while an old 19 gives 35 and may not. Sums wrap at 16 bits.
void Rasterizer3D::SpanCounterIdMap() {
    if (ids_ == nullptr) return;
    const auto pixel = [this](size_t i, int32_t d, int32_t, int32_t) {
        if (Reversed(d, depth_[i])) return;
        const uint16_t old = ids_[i];
        const auto counter = static_cast<uint16_t>(old + counterStep_);
        ids_[i] = counter;
        idMap_.Set(counter, faceColour_);
        if (counter > counterMax_ && old < counterStep_) counterMax_ = counter;
    };
    TROVIKA_SPAN(pixel);
}

#undef TROVIKA_SPAN

// Flat members of the edge tables only.

void Rasterizer3D::SpanFlatNearOffset() {
    AffineSpans([this](size_t i, int32_t d, int32_t, int32_t) {
        if (NearerOffset(d, depthOffset1_, depth_[i])) {
            colour_[i] = faceColour_;
            depth_[i] = static_cast<uint32_t>(d);
        }
    });
}

void Rasterizer3D::SpanFlatReversed() {
    AffineSpans([this](size_t i, int32_t d, int32_t, int32_t) {
        if (Reversed(d, depth_[i])) {
            colour_[i] = faceColour_;
            depth_[i] = static_cast<uint32_t>(d);
        }
    });
}

void Rasterizer3D::SpanFlatReversedOffset() {
    AffineSpans([this](size_t i, int32_t d, int32_t, int32_t) {
        if (ReversedOffset(d, depthOffset1_, depth_[i])) {
            colour_[i] = faceColour_;
            depth_[i] = static_cast<uint32_t>(d);
        }
    });
}

// Screen-door translucency: a parity bit alternates along the span and runs
// on into the next row (flipped once more at each row's start); only pixels
// with the bit set are drawn.
void Rasterizer3D::SpanFlatStippled() {
    bool first = true;
    bool bit = true;
    AffineSpans(
        [&](const SpanRow&) {
            if (!first) bit = !bit;
            first = false;
            return true;
        },
        [&](size_t i, int32_t d, int32_t, int32_t) {
            if (bit && Nearer(d, depth_[i])) {
                colour_[i] = faceColour_;
                depth_[i] = static_cast<uint32_t>(d);
            }
            bit = !bit;
        });
}

// Faces with ids: colour and depth as the flat members; where the face's
// priority is below the stored one it also claims the pixel for its id.
void Rasterizer3D::SpanColourIds() {
    if (ids_ == nullptr || priorities_ == nullptr) return;
    AffineSpans([this](size_t i, int32_t d, int32_t, int32_t) {
        if (!NearerOffset(d, depthOffset1_, depth_[i])) return;
        colour_[i] = faceColour_;
        depth_[i] = static_cast<uint32_t>(d);
        if (priority_ < priorities_[i]) {
            priorities_[i] = priority_;
            ids_[i] = faceId_;
        }
    });
}

void Rasterizer3D::SpanInverseColourIds() {
    if (ids_ == nullptr || priorities_ == nullptr) return;
    AffineSpans([this](size_t i, int32_t d, int32_t, int32_t) {
        if (!ReversedOffset(d, depthOffset1_, depth_[i])) return;
        colour_[i] = faceColour_;
        depth_[i] = static_cast<uint32_t>(d);
        if (priority_ < priorities_[i]) {
            priorities_[i] = priority_;
            ids_[i] = faceId_;
        }
    });
}

// Affine textured members: u, v are 16.16 texels. A routine kept from an
// earlier face may meet a face without a texture: it then draws nothing.

template <bool kReversed, bool kModulated>
void Rasterizer3D::AffineTexturedSpans() {
    if (texture_.texels == nullptr) return;
    AffineSpans([this](size_t i, int32_t d, int32_t u, int32_t v) {
        if (kReversed ? Reversed(d, depth_[i]) : Nearer(d, depth_[i])) {
            const uint32_t texel = Texel(u >> 16, v >> 16);
            colour_[i] = kModulated ? Modulate(texel, faceColour_) : texel;
            depth_[i] = static_cast<uint32_t>(d);
        }
    });
}

void Rasterizer3D::SpanTexture() { AffineTexturedSpans<false, false>(); }
void Rasterizer3D::SpanTextureReversed() { AffineTexturedSpans<true, false>(); }
void Rasterizer3D::SpanTextureColour() { AffineTexturedSpans<false, true>(); }
void Rasterizer3D::SpanModulatedReversed() { AffineTexturedSpans<true, true>(); }

// One colour per row: the texel at the span's start u in texture row 0,
// times the face colour, byte 3 cleared.
void Rasterizer3D::SpanRowColourReversed() {
    if (texture_.texels == nullptr) return;
    uint32_t rowColour = 0;
    AffineSpans(
        [&](const SpanRow& span) {
            // span.u is taken after clipping, so for a partly hidden row it is the coordinate at
            // the first on-target pixel, counted from the right_ entry.
            rowColour = Modulate(Texel(span.u >> 16, 0), faceColour_) & 0x00FFFFFFu;
            return true;
        },
        [&](size_t i, int32_t d, int32_t, int32_t) {
            if (Reversed(d, depth_[i])) {
                colour_[i] = rowColour;
                depth_[i] = static_cast<uint32_t>(d);
            }
        });
}

// Texels equal to the colour key leave both colour and depth as they are.
void Rasterizer3D::SpanTextureKey() {
    if (texture_.texels == nullptr) return;
    AffineSpans([this](size_t i, int32_t d, int32_t u, int32_t v) {
        if (!NearerOffset(d, depthOffset1_, depth_[i])) return;
        const uint32_t texel = Texel(u >> 16, v >> 16);
        // All 32 bits are compared, so a texel that differs from the key only in byte 3 is drawn.
        if (texel == colourKey_) return;
        colour_[i] = texel;
        depth_[i] = static_cast<uint32_t>(d);
    });
}

// Texels blended over the picture by their own alpha (byte 3).
void Rasterizer3D::SpanTextureAlpha() {
    if (texture_.texels == nullptr) return;
    AffineSpans([this](size_t i, int32_t d, int32_t u, int32_t v) {
        if (!NearerOffset(d, depthOffset1_, depth_[i])) return;
        const uint32_t texel = Texel(u >> 16, v >> 16);
        colour_[i] = BlendColour(colour_[i], texel, static_cast<int32_t>(texel >> 24));
        // Depth is written whatever the alpha, so even a fully transparent texel hides farther
        // faces drawn after it.
        depth_[i] = static_cast<uint32_t>(d);
    });
}

void Rasterizer3D::SpanTextureAlphaReversed() {
    if (texture_.texels == nullptr) return;
    AffineSpans([this](size_t i, int32_t d, int32_t u, int32_t v) {
        if (!ReversedOffset(d, depthOffset1_, depth_[i])) return;
        const uint32_t texel = Texel(u >> 16, v >> 16);
        colour_[i] = BlendColour(colour_[i], texel, static_cast<int32_t>(texel >> 24));
        depth_[i] = static_cast<uint32_t>(d);
    });
}

// Mip-mapped, affine: the level is chosen per row from the larger texel
// step.
void Rasterizer3D::SpanMipMapped() {
    if (texture_.texels == nullptr) return;
    AffineSpans(
        [this](const SpanRow& span) {
            const int64_t step = std::max(std::abs(static_cast<int64_t>(span.du)),
                                          std::abs(static_cast<int64_t>(span.dv)));
            // Steps are 16.16 and constant along an affine row, so one choice per row is enough.
            // The fraction is dropped: 5.75 texels per pixel counts as 5 and asks for shift 2.
            ChooseMipLevel(static_cast<int32_t>(step >> 16));
            return true;
        },
        [this](size_t i, int32_t d, int32_t u, int32_t v) {
            if (Nearer(d, depth_[i])) {
                colour_[i] = MipTexel(u, v);
                depth_[i] = static_cast<uint32_t>(d);
            }
        });
}

// Per-pixel perspective: the tables hold the inverse depth w and u, v over z;
// each pixel converts back to the linear depth and to texels. A span whose
// start w is 0 is skipped.
template <typename Write>
void Rasterizer3D::PerspectiveSpans(Write write) {
    AffineSpans([](const SpanRow& span) { return span.depth != 0; },
                [this, &write](size_t i, int32_t w, int32_t u, int32_t v) {
                    if (w <= 0) return;
                    const uint32_t z = LinearFromInverse(w);
                    if (z >= depth_[i]) return;
                    const int64_t zz = static_cast<int64_t>(z);
                    // For texel 10 at z = 2, u is 10 / 2 * 2^20 = 5242880 and u >> 4 is 327680;
                    // times zz = 131072 that is 10 * 2^32, and the shift leaves 10. Dropping the 4
                    // bits first also keeps the product well inside 64 bits.
                    const auto tu = static_cast<int16_t>((zz * (u >> 4)) >> 32);
                    const auto tv = static_cast<int16_t>((zz * (v >> 4)) >> 32);
                    write(i, z, tu, tv);
                    depth_[i] = z;
                });
}

// The same with the inverse depth kept: the reversed test on w and w stored;
// fail(i) runs for each pixel that fails it.
template <typename Write, typename Fail>
void Rasterizer3D::ReversedPerspectiveSpans(Write write, Fail fail) {
    AffineSpans([](const SpanRow& span) { return span.depth != 0; },
                [this, &write, &fail](size_t i, int32_t w, int32_t u, int32_t v) {
                    // A w of 0 or less counts as a failed pixel and reaches fail(i), unlike in
                    // PerspectiveSpans, where it is simply passed over.
                    if (w <= 0 || !Reversed(w, depth_[i])) {
                        fail(i);
                        return;
                    }
                    const int64_t zz = static_cast<int64_t>(LinearFromInverse(w));
                    const auto tu = static_cast<int16_t>((zz * (u >> 4)) >> 32);
                    const auto tv = static_cast<int16_t>((zz * (v >> 4)) >> 32);
                    write(i, tu, tv);
                    depth_[i] = static_cast<uint32_t>(w);
                });
}

void Rasterizer3D::SpanPixelFlat() {
    // Even without a texture this frame is needed, because it turns the table's inverse depth into
    // the linear depth the buffer holds.
    PerspectiveSpans([this](size_t i, uint32_t, int32_t, int32_t) { colour_[i] = faceColour_; });
}

void Rasterizer3D::SpanPixelTexture() {
    if (texture_.texels == nullptr) return;
    PerspectiveSpans(
        [this](size_t i, uint32_t, int32_t u, int32_t v) { colour_[i] = Texel(u, v); });
}

void Rasterizer3D::SpanPixelModulated() {
    if (texture_.texels == nullptr) return;
    PerspectiveSpans([this](size_t i, uint32_t, int32_t u, int32_t v) {
        colour_[i] = Modulate(Texel(u, v), faceColour_);
    });
}

void Rasterizer3D::SpanPixelFaded() {
    if (texture_.texels == nullptr) return;
    PerspectiveSpans([this](size_t i, uint32_t z, int32_t u, int32_t v) {
        colour_[i] = FadeByDistance(Texel(u, v), colour_[i], static_cast<int32_t>(z));
    });
}

void Rasterizer3D::SpanPixelTextureReversed() {
    if (texture_.texels == nullptr) return;
    ReversedPerspectiveSpans([this](size_t i, int32_t u, int32_t v) { colour_[i] = Texel(u, v); },
                             [](size_t) {});
}

void Rasterizer3D::SpanPixelModulatedReversed() {
    if (texture_.texels == nullptr) return;
    ReversedPerspectiveSpans(
        [this](size_t i, int32_t u, int32_t v) { colour_[i] = Modulate(Texel(u, v), faceColour_); },
        [](size_t) {});
}

// Occlusion marking: where the face is hidden its pixels turn 0x00FF0000.
void Rasterizer3D::SpanPixelModulatedMarking() {
    if (texture_.texels == nullptr) return;
    ReversedPerspectiveSpans(
        [this](size_t i, int32_t u, int32_t v) { colour_[i] = Modulate(Texel(u, v), faceColour_); },
        [this](size_t i) { colour_[i] = 0x00FF0000u; });
}

// Per-pixel mip-mapped: the level per row from the larger texel step between
// the span's ends; texels from u, v over z divided by w per pixel.
void Rasterizer3D::SpanPixelMipMapped() {
    if (texture_.texels == nullptr) return;
    AffineSpans(
        [this](const SpanRow& span) {
            if (span.depth == 0) return false;
            // The ends are taken from the table entries before clipping and divided by the full
            // length n, which AffineSpans keeps at 1 or more. Ends 300 texels apart over 100
            // pixels give a step of 3 and so shift 1. This is an average, as the true step varies
            // along the row.
            const int64_t du = static_cast<int64_t>(TexelFromOverZ(span.l->u, span.l->depth)) -
                               TexelFromOverZ(span.r->u, span.r->depth);
            const int64_t dv = static_cast<int64_t>(TexelFromOverZ(span.l->v, span.l->depth)) -
                               TexelFromOverZ(span.r->v, span.r->depth);
            const int64_t step = std::max(std::abs(du), std::abs(dv)) / span.n;
            ChooseMipLevel(static_cast<int32_t>(step >> 16));
            return true;
        },
        [this](size_t i, int32_t w, int32_t u, int32_t v) {
            if (w <= 0) return;
            const uint32_t z = LinearFromInverse(w);
            if (z >= depth_[i]) return;
            colour_[i] = MipTexel(TexelFromOverZ(u, w), TexelFromOverZ(v, w));
            depth_[i] = z;
        });
}

// Crossing lists.

void Rasterizer3D::InsertCrossing(int32_t row, int32_t x, int32_t depth) {
    top_ = std::min(top_, row);
    bottom_ = std::max(bottom_, row);
    SpanNode& head = heads_[row];
    if (head.count == 0) {
        head.x = x;
        head.depth = depth;
        head.last = &head;
        head.next = nullptr;
        head.count = 1;
        return;
    }
    if (head.count == 1) {
        SpanNode* copy = AllocSpanNode();
        SpanNode* added = copy == nullptr ? nullptr : AllocSpanNode();
        if (added == nullptr) {
            // A single lost crossing would shift the pairing of the rest, so the flag cancels the
            // painting of the whole outline instead of one row.
            nodeFailure_ = true;
            return;
        }
        copy->x = head.x;
        copy->depth = head.depth;
        added->x = x;
        added->depth = depth;
        // This is the node added most recently, not the one at the end of the sorted list.
        head.last = added;
        head.count = 2;
        SpanNode* first = x < head.x ? added : copy;
        SpanNode* second = first == added ? copy : added;
        head.next = first;
        first->previous = &head;
        first->next = second;
        second->previous = first;
        second->next = nullptr;
        return;
    }
    SpanNode* node = AllocSpanNode();
    if (node == nullptr) {
        nodeFailure_ = true;
        return;
    }
    node->x = x;
    node->depth = depth;
    head.last = node;
    ++head.count;
    SpanNode* p = &head;
    while (p->next != nullptr && p->next->x <= x) p = p->next;
    node->next = p->next;
    node->previous = p;
    if (p->next != nullptr) p->next->previous = node;
    p->next = node;
}

void Rasterizer3D::InsertCrossings(const EdgeSetup& e) {
    // Walk from the upper end down; the lower end's row gets no crossing, so
    // a vertex the outline passes through counts once. An edge leaving the
    // bottom still crosses the target's last row.
    const bool up = e.y0 > e.y1;
    const int32_t* from = up ? e.b : e.a;
    const int32_t* to = up ? e.a : e.b;
    const int32_t yTop = up ? e.y1 : e.y0;
    const int32_t yLow = up ? e.y0 : e.y1;
    const int32_t cutStart = yTop < 0 ? -yTop : 0;
    // Rows run from yTop + cutStart up to, but not including, the smaller of yLow and height_. On
    // a 10-row target an edge from -2 to 13 has 15 rows and cuts of 2 and 3, leaving 10 crossings
    // in rows 0 to 9.
    const int32_t cutEnd = yLow > height_ ? yLow - height_ : 0;
    const int64_t dx = (static_cast<int64_t>(to[0]) - from[0]) / e.rows;
    const int64_t dd = (static_cast<int64_t>(to[1]) - from[1]) / e.rows;
    int64_t x = from[0] + dx * cutStart;
    int64_t depth = from[1] + dd * cutStart;
    const int32_t count = e.rows - cutStart - cutEnd;
    int32_t row = yTop + cutStart;
    for (int32_t k = 0; k < count; ++k, ++row) {
        InsertCrossing(row, Wrap32(x), Wrap32(depth));
        x += dx;
        depth += dd;
    }
}

// Fills an outline of any shape by the even-odd rule. The routine is held locally, so the one
// FillPolygon remembers between faces is not disturbed. Bands are preferred over fade here, the
// reverse of ChooseSpanRoutine.
void Rasterizer3D::DrawOutline(FillMode mode, const ScreenVertex* vertices, int32_t count) {
    if (!drawable_ || count < 3) return;
    SpanRoutine routine = &Rasterizer3D::SpanFlat;
    if (mode == FillMode::kStencil) {
        routine = stencilPass_ ? &Rasterizer3D::SpanStencilPass : &Rasterizer3D::SpanStencilFail;
    } else if (mode == FillMode::kCounter) {
        routine = counterMode_ == CounterMode::kCounterWithIdMap ? &Rasterizer3D::SpanCounterIdMap
                  : counterMode_ == CounterMode::kCounterSubtract
                      ? &Rasterizer3D::SpanCounterSubtract
                      : &Rasterizer3D::SpanStencilStoredAtLeast;
    } else if (mode != FillMode::kAffine) {
        return;
    } else if (blend_ && depthBands_) {
        routine = &Rasterizer3D::SpanFlatBands;
    } else if (blend_ && distanceFade_) {
        routine = &Rasterizer3D::SpanFlatFaded;
    } else if (blend_) {
        routine = &Rasterizer3D::SpanFlatAlpha;
    }
    // The stencil lives in attach mode 1 only; the counting mode compares
    // inverse depths.
    if ((mode == FillMode::kStencil || mode == FillMode::kCounter) && stencil_ == nullptr) return;
    if (mode == FillMode::kCounter && !inverseDepth_) return;
    nodeFailure_ = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
        EdgeSetup e;
        if (PrepareEdge(vertices[i], vertices[i + 1], DriverOf(mode), false, e)) {
            InsertCrossings(e);
        }
    }
    listFrame_ = true;
    (this->*routine)();
    listFrame_ = false;
    // All node pages become free for reuse at once. That holds only because CrossingSpans has
    // emptied each row in the range, and InsertCrossing widened the range to cover each row it
    // used.
    nodeCounter_ = 0;
    nodeFailure_ = false;
    ResetRowRange();
}
