/*
 * Turns a face of camera-space vertices into a clipped screen polygon. The camera setters choose
 * the projection routine and derive the six planes; ClipPolygon runs the face through those
 * planes, swapping between two vertex pools, and Project writes the result to the screen pool.
 * face_ and faceCount_ carry the polygon from stage to stage, so the calls must run in order, with
 * a camera set before clipping or projecting. A face emptied by one stage stays empty through the
 * later ones.
 */
#include "graphics/Rasterizer3D.h"

#include <cmath>
#include <cstdint>

#include "graphics/VertexCache.h"

namespace {

// 3.1415 / 180: the field of view is converted with this rounded pi, and the
// focal length (and with it every projected pixel) depends on it.
constexpr double kFovRadiansPerDegree = 0.01745277777777778;

// Truncation toward zero, saturated to the int32 range (NaN gives 0), so a
// camera far beyond the 16.16 range or a vertex projected off any screen
// cannot make the conversion undefined.
int32_t TruncToInt32(float v) {
    if (!(v == v)) return 0;
    // Compares with 2^31, which a float holds exactly; INT32_MAX itself has no exact float value.
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

float PlaneValue(const ClipPlane& p, int plane, const ClipVertex& v) {
    switch (plane) {
        case Rasterizer3D::kNearPlane:
        case Rasterizer3D::kFarPlane:
            return p.c * v.z + p.d;
        case Rasterizer3D::kLeftPlane:
        case Rasterizer3D::kRightPlane:
            return p.a * v.x + p.c * v.z + p.d;
        default:
            return p.b * v.y + p.c * v.z + p.d;
    }
}

bool IsInside(const ClipPlane& p, int plane, const ClipVertex& v) {
    // The flag selects which outcome of a comparison is inside: the near plane stores 0, so z < d
    // must be false, and the far plane stores 1, so z <= d must be true.
    const bool flag = p.inside != 0;
    // Near and far compare z with d directly: a vertex exactly on either
    // plane is inside.
    if (plane == Rasterizer3D::kNearPlane) return (v.z < p.d) == flag;
    if (plane == Rasterizer3D::kFarPlane) return (v.z <= p.d) == flag;
    // A vertex exactly on a side plane gives 0, which is inside only where that plane's flag is 1.
    return (PlaneValue(p, plane, v) >= 0.0f) == flag;
}

// PlaneValue at s minus PlaneValue at e. The d terms cancel, so only the coordinate differences
// remain.
float Denominator(const ClipPlane& p, int plane, const ClipVertex& s, const ClipVertex& e) {
    switch (plane) {
        case Rasterizer3D::kNearPlane:
        case Rasterizer3D::kFarPlane:
            return (s.z - e.z) * p.c;
        case Rasterizer3D::kLeftPlane:
        case Rasterizer3D::kRightPlane:
            return (s.x - e.x) * p.a + (s.z - e.z) * p.c;
        default:
            return (s.y - e.y) * p.b + (s.z - e.z) * p.c;
    }
}

// (q - p) * s + p for every coordinate; the edge flag is p's.
ClipVertex LerpClipVertex(const ClipVertex& p, const ClipVertex& q, float s) {
    ClipVertex out;
    out.x = (q.x - p.x) * s + p.x;
    out.y = (q.y - p.y) * s + p.y;
    out.z = (q.z - p.z) * s + p.z;
    out.u = (q.u - p.u) * s + p.u;
    out.v = (q.v - p.v) * s + p.v;
    out.edgeFlag = p.edgeFlag;
    return out;
}

struct ScreenPoint {
    float x, y;
};

// Projects the face in order, then its first vertex once more; the number of
// screen vertices written.
template <typename ToScreen>
int32_t ProjectFace(const ClipVertex* face, int32_t count, ScreenVertex* screen,
                    ToScreen toScreen) {
    // Writes count + 1 entries, so screen must have room for one more than the face holds.
    for (int32_t i = 0; i <= count; ++i) {
        const ClipVertex& v = face[i == count ? 0 : i];
        const ScreenPoint p = toScreen(v);
        ScreenVertex& s = screen[i];
        // Adding 0.5 before truncating rounds non-negative coordinates to the nearest pixel: 10.6
        // becomes 11.1, then 11.
        s.x = TruncToInt32(p.x + 0.5f);
        s.y = TruncToInt32(p.y + 0.5f);
        s.z = v.z;
        s.u = v.u;
        s.v = v.v;
        s.edgeFlag = static_cast<int8_t>(v.edgeFlag);
    }
    return count + 1;
}

}  // namespace

Rasterizer3D::Rasterizer3D()
    : poolA_(new ClipVertex[kPoolSize]),
      poolB_(new ClipVertex[kPoolSize]),
      screen_(new ScreenVertex[kPoolSize]) {
    AcquireVertexCache();
    StartInputFace();
}

// The delegated constructor takes nothing through allocator_, so no block from heap_ is
// outstanding when it is replaced.
Rasterizer3D::Rasterizer3D(Allocator& allocator) : Rasterizer3D() { allocator_ = &allocator; }

Rasterizer3D::~Rasterizer3D() {
    FreeBuffers();
    ReleaseVertexCache();
}

void Rasterizer3D::AcquireVertexCache() {
    cache_ = VertexCache::Acquire();
    cacheCapacity_ = VertexCache::kCapacity;
    // Overrides the member's initial pass-through choice, so the camera set-up applies until
    // BeginCall selects another.
    setup_ = &Rasterizer3D::SetupCamera;
}

void Rasterizer3D::ReleaseVertexCache() {
    VertexCache::Release();
    cache_ = nullptr;
    cacheCapacity_ = 0;
}

// The cross product of two edges gives the normal, and d is chosen so that p1 lies on the plane.
// The normal is not scaled to unit length: the inside test needs only the sign, and the clip
// parameter is a ratio in which the scale cancels. Point order may flip the normal, which the
// inside flag absorbs.
ClipPlane Rasterizer3D::PlaneFromPoints(const float p1[3], const float p2[3],
                                        const float p3[3]) const {
    const float ux = p2[0] - p1[0], uy = p2[1] - p1[1], uz = p2[2] - p1[2];
    const float vx = p3[0] - p1[0], vy = p3[1] - p1[1], vz = p3[2] - p1[2];
    ClipPlane p;
    p.a = uy * vz - uz * vy;
    p.b = uz * vx - ux * vz;
    p.c = ux * vy - uy * vx;
    p.d = -(p.c * p1[2] + p.b * p1[1] + p.a * p1[0]);
    // The inside is the side holding the point (0, 0, near + 5) of the view
    // axis, with the near value of the moment.
    p.inside = (near_ + 5.0f) * p.c + p.d >= 0.0f ? 1 : 0;
    return p;
}

void Rasterizer3D::SetNearFar(float nearZ, float farZ) {
    near_ = nearZ;
    far_ = farZ;
    // With c = -1 the plane value is nearZ - z, and for the far plane farZ - z.
    planes_[kNearPlane] = ClipPlane{0.0f, 0.0f, -1.0f, nearZ, 0};
    planes_[kFarPlane] = ClipPlane{0.0f, 0.0f, -1.0f, farZ, 1};
    // 16.16 fixed point: near 1 and far 1500 give a span of 1499 * 65536 = 98238464. Values of
    // 32768 and above saturate.
    depthSpan_ = TruncToInt32((farZ - nearZ) * 65536.0f);
    nearDepth_ = TruncToInt32(nearZ * 65536.0f);
    farDepth_ = TruncToInt32(farZ * 65536.0f);
}

void Rasterizer3D::SetPerspective(int32_t fovDegrees, int32_t width, int32_t height, float nearZ,
                                  float farZ) {
    project_ = &Rasterizer3D::ProjectPerspective;
    width_ = width;
    height_ = height;
    // The half angle is whole degrees: fov 53 looks 64 degrees off the
    // vertical, not 63.5.
    const int32_t angle = 90 - fovDegrees / 2;
    const double t = std::tan(angle * kFovRadiansPerDegree);
    halfHeight_ = static_cast<float>(height) * 0.5f;
    // The tangent of the complement is the cotangent of the half angle, so this is the distance at
    // which the half height fills half the view: 90 degrees and height 400 give about 200.
    focal_ = static_cast<float>(t) * halfHeight_;
    halfWidth_ = static_cast<float>(width) * 0.5f;
    // Has to precede the side planes, because PlaneFromPoints reads near_ to decide their inside
    // flags.
    SetNearFar(nearZ, farZ);

    const float f = focal_, hw = halfWidth_, hh = halfHeight_;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    {
        // This plane works out as -f * x + hw * z. With hw 160 and f 200, a vertex at z 100 is
        // inside up to x 80. Every side plane passes through the origin, where the eye is.
        const float p1[3] = {hw, 0.0f, f}, p2[3] = {hw, 1.0f, f};
        planes_[kRightPlane] = PlaneFromPoints(p1, p2, origin);
    }
    {
        const float p1[3] = {-hw, 0.0f, f}, p2[3] = {-hw, 1.0f, f};
        planes_[kLeftPlane] = PlaneFromPoints(p1, p2, origin);
    }
    {
        const float p1[3] = {0.0f, hh, f}, p2[3] = {1.0f, hh, f};
        planes_[kTopPlane] = PlaneFromPoints(p1, p2, origin);
    }
    {
        const float p1[3] = {0.0f, -hh, f}, p2[3] = {1.0f, -hh, f};
        planes_[kBottomPlane] = PlaneFromPoints(p1, p2, origin);
    }
}

void Rasterizer3D::SetOrthographic(float x0, float x1, float y0, float y1, int32_t width,
                                   int32_t height, float nearZ, float farZ) {
    project_ = &Rasterizer3D::ProjectOrthographic;
    orthoX0_ = x0;
    orthoY0_ = y0;
    width_ = width;
    height_ = height;
    halfWidth_ = static_cast<float>(width) * 0.5f;
    halfHeight_ = static_cast<float>(height) * 0.5f;
    SetNearFar(nearZ, farZ);

    const float n = nearZ, f = farZ;
    {
        const float p1[3] = {x1, y0, n}, p2[3] = {x1, y1, n}, p3[3] = {x1, y1, f};
        // Here the left index holds the x1 side and the right index the x0 side. Both indices
        // evaluate the same terms and take their direction from the inside flag, so the clipped
        // region does not depend on which is which.
        planes_[kLeftPlane] = PlaneFromPoints(p1, p2, p3);
    }
    {
        const float p1[3] = {x0, y0, n}, p2[3] = {x0, y1, n}, p3[3] = {x0, y1, f};
        planes_[kRightPlane] = PlaneFromPoints(p1, p2, p3);
    }
    {
        const float p1[3] = {x0, y1, n}, p2[3] = {x1, y1, n}, p3[3] = {x1, y1, f};
        planes_[kTopPlane] = PlaneFromPoints(p1, p2, p3);
    }
    {
        const float p1[3] = {x0, y0, n}, p2[3] = {x1, y0, n}, p3[3] = {x1, y0, f};
        planes_[kBottomPlane] = PlaneFromPoints(p1, p2, p3);
    }
    // width - 1 puts x1 on the last column: a box from -50 to 50 on 101 pixels has scale 1, so x =
    // 50 lands on 100. x0 and x1 must differ.
    orthoScaleX_ = static_cast<float>(width - 1) / (x1 - x0);
    orthoScaleY_ = static_cast<float>(height - 1) / (y1 - y0);
}

// The side planes keep the inside flags worked out with the earlier near value.
void Rasterizer3D::SetDepthRange(float nearZ, float farZ) { SetNearFar(nearZ, farZ); }

// Clipping may have left face_ in pool A, so it is pointed back at pool B, where the set-up
// builds.
void Rasterizer3D::StartInputFace() {
    face_ = poolB_.get();
    faceCount_ = 0;
    screenCount_ = 0;
}

void Rasterizer3D::BeginCall(const RenderState3D& state) {
    if (!state.transformVertices) {
        setup_ = &Rasterizer3D::SetupPassThrough;
    } else {
        switch (static_cast<VertexTransform>(state.vertexTransform)) {
            case VertexTransform::kCamera:
                setup_ = &Rasterizer3D::SetupCamera;
                break;
            case VertexTransform::kMatrixCamera:
                setup_ = &Rasterizer3D::SetupMatrixCamera;
                break;
            case VertexTransform::kMatrix:
                setup_ = &Rasterizer3D::SetupMatrix;
                break;
        }
    }
    // Copied because ClipPolygon receives no state.
    farClip_ = state.farClip;
    StartInputFace();
}

bool Rasterizer3D::SetupFace(const MeshArrays& mesh, const VertexStream& stream,
                             const RenderState3D& state) {
    StartInputFace();
    return (this->*setup_)(mesh, stream, state);
}

void Rasterizer3D::ResetFace() { StartInputFace(); }

void Rasterizer3D::EndCall(const RenderState3D& state) {
    if (!state.keepVertexCache && cache_ != nullptr) cache_->Clear();
}

// Bit 1 records a vertex before near and bit 2 one beyond far. With a range of 1 to 1500, depths
// 0.5 and 2000 set both and pass, while 0.5 and 0.8 set only the first and fail.
bool Rasterizer3D::IsInDepthRange() const {
    int seen = 0;
    for (int32_t i = 0; i < faceCount_; ++i) {
        const float z = face_[i].z;
        if (z >= near_ && z <= far_) return true;
        if (z < near_) seen |= 1;
        if (z > far_) seen |= 2;
        if (seen == 3) return true;
    }
    return false;
}

void Rasterizer3D::AppendClipVertex(const ClipVertex& v) {
    // Only flags the overflow; ClipPolygon then discards the whole face instead of keeping a
    // truncated polygon.
    if (outCount_ >= kPoolSize) {
        outOverflow_ = true;
        return;
    }
    out_[outCount_++] = v;
}

// One edge of a Sutherland-Hodgman pass. It emits s if inside and the crossing if the ends differ,
// but never e, which the next edge emits as its own start; emitting it here would duplicate it.
void Rasterizer3D::ClipEdge(const ClipVertex& s, const ClipVertex& e, bool sIn, bool eIn,
                            int plane) {
    if (sIn && eIn) {
        AppendClipVertex(s);
        return;
    }
    if (!sIn && !eIn) return;
    const ClipPlane& p = planes_[plane];
    const float denominator = Denominator(p, plane, s, e);
    if (sIn) AppendClipVertex(s);
    // An edge along the plane in float arithmetic has no intersection to
    // add; the inside end stays.
    if (denominator == 0.0f) return;
    // The fraction of the way from s to e. For near 1, s.z 3 and e.z -1 it is -2 / -4 = 0.5, which
    // puts the new vertex at z = 1.
    const float t = PlaneValue(p, plane, s) / denominator;
    // Both forms compute s + (e - s) * t, but starting from the outside end gives the new vertex
    // that end's edge flag.
    AppendClipVertex(sIn ? LerpClipVertex(e, s, 1.0f - t) : LerpClipVertex(s, e, t));
}

bool Rasterizer3D::ClipPolygon() {
    // Far comes last so that running five stages leaves out just that plane.
    static constexpr int kStages[] = {kNearPlane, kLeftPlane,   kRightPlane,
                                      kTopPlane,  kBottomPlane, kFarPlane};
    const int stages = farClip_ ? 6 : 5;
    const ClipVertex* in = face_;
    int32_t inCount = faceCount_;
    bool inside[kPoolSize];
    for (int stage = 0; stage < stages && inCount > 0; ++stage) {
        const int plane = kStages[stage];
        int32_t insideCount = 0;
        for (int32_t i = 0; i < inCount; ++i) {
            // Decided once per vertex, so the two edges meeting there agree on its side.
            inside[i] = IsInside(planes_[plane], plane, in[i]);
            insideCount += inside[i] ? 1 : 0;
        }
        // A plane that cuts nothing would append every vertex in order: the
        // list stays where it is.
        if (insideCount == inCount) continue;
        // Writes to the pool that does not hold the input; sharing one would overwrite vertices
        // still to be read.
        out_ = in == poolA_.get() ? poolB_.get() : poolA_.get();
        outCount_ = 0;
        outOverflow_ = false;
        for (int32_t i = 0; i < inCount; ++i) {
            const int32_t next = i + 1 == inCount ? 0 : i + 1;
            ClipEdge(in[i], in[next], inside[i], inside[next], plane);
        }
        in = out_;
        // Zero after an overflow also ends the loop.
        inCount = outOverflow_ ? 0 : outCount_;
    }
    face_ = in;
    // Checked for uncut faces too: 511 vertices plus the repeated first fill the 512 screen
    // entries, and 512 would run past them.
    faceCount_ = inCount > kMaxClippedVertices ? 0 : inCount;
    return faceCount_ > 0;
}

void Rasterizer3D::Project() {
    screenCount_ = 0;
    if (faceCount_ <= 0) return;
    (this->*project_)();
}

void Rasterizer3D::ProjectPerspective() {
    const float height = static_cast<float>(height_);
    screenCount_ = ProjectFace(face_, faceCount_, screen_.get(), [&](const ClipVertex& v) {
        // Relies on near clipping with a positive near value to keep z away from zero. With focal
        // 200 and width 320, x 10 at z 100 lands on 20 + 160 = 180; y is subtracted from the
        // height because rows count downwards.
        const float r = 1.0f / v.z;
        return ScreenPoint{focal_ * v.x * r + halfWidth_,
                           height - (focal_ * v.y * r + halfHeight_)};
    });
}

// Depth plays no part in the position here; ProjectFace still passes z on to the screen vertex.
void Rasterizer3D::ProjectOrthographic() {
    const float height = static_cast<float>(height_);
    screenCount_ = ProjectFace(face_, faceCount_, screen_.get(), [&](const ClipVertex& v) {
        return ScreenPoint{(v.x - orthoX0_) * orthoScaleX_,
                           height - (v.y - orthoY0_) * orthoScaleY_};
    });
}
