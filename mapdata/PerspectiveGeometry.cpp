/*
 * Computes the view of a tilted camera and converts between camera space, screen and ground.
 * PlaceCamera sets the eye height and tilt; BuildFrustum then needs these together with the width,
 * height, distance and far limit, which the caller supplies. ScreenToGround works on a finished
 * frustum: it finds the pixel's point on the near rectangle and hands the ray from the eye through
 * it to RayToGround. ProjectToScreen goes the other way and uses no frustum.
 */
#include "mapdata/PerspectiveGeometry.h"

#include <cmath>

#include "mapdata/PlaneEquations.h"

namespace {

Point3D To3D(const Point4D& p) { return {p.x, p.y, p.z}; }

// The line from p through q meets the plane: out's x, y and z, w untouched.
bool Intersect(const double plane[4], const Point4D& p, const Point4D& q, Point4D& out) {
    Point3D r;
    if (IntersectLinePlane(plane[0], plane[1], plane[2], plane[3], To3D(p), To3D(q), r) == 0) {
        return false;
    }
    out.x = r.x;
    out.y = r.y;
    out.z = r.z;
    return true;
}

Point4D MirrorX(Point4D p) {
    p.x = -p.x;
    return p;
}

}  // namespace

void PlaceCamera(CameraSetup& setup, double tilt, int32_t distance, double rotation, double centreX,
                 double centreY, PointD* groundPosition) {
    // For distance 100 and a tilt of 30 degrees the eye is 50 high and stands about 86.6 behind
    // the centre. The distance is not stored in the setup; BuildFrustum reads setup.distance.
    setup.eyeHeight = distance * std::sin(tilt);
    setup.tilt = tilt;
    if (groundPosition != nullptr) {
        groundPosition->x = centreX - std::sin(rotation) * distance * std::cos(tilt);
        groundPosition->y = centreY - std::cos(rotation) * distance * std::cos(tilt);
    }
}

void TiltAboutEye(const CameraSetup& setup, Point4D& point, double sine, double cosine) {
    // Both results need the original y, so it is saved before point.y is overwritten. A positive
    // angle turns the forward direction downward: a point at eye height and depth d moves to depth
    // d * cosine and height eyeHeight - d * sine.
    const double y = point.y;
    const double dz = point.z - setup.eyeHeight;
    point.y = y * cosine + dz * sine;
    point.z = dz * cosine - y * sine + setup.eyeHeight;
}

int BuildFrustum(CameraSetup& setupCopy, const CameraSetup& setup, Frustum& frustum) {
    setupCopy = setup;
    const double t = setup.tilt;
    if (t <= 0.0 || t >= kPlanePi * 0.5) return 0;

    const double h = setup.eyeHeight;
    const double d = setup.distance;
    const double halfWidth = setup.width / 2;
    const double halfHeight = setup.height / 2;
    const Point4D eye{0.0, 0.0, h, 0.0};
    Point4D centre{0.0, d, h, 0.0};
    Point4D rightBottom{halfWidth, d, h - halfHeight, 0.0};
    Point4D rightTop{halfWidth, d, h + halfHeight, 0.0};
    Point4D rightMiddle{halfWidth, d, h, 0.0};

    const double sine = std::sin(t);
    const double cosine = std::cos(t);
    TiltAboutEye(setup, rightTop, sine, cosine);
    TiltAboutEye(setup, rightBottom, sine, cosine);
    TiltAboutEye(setup, rightMiddle, sine, cosine);
    TiltAboutEye(setup, centre, sine, cosine);

    double ground[4];
    // Three points with z = 0 give the coefficients (0, 0, 1, 0), the plane z = 0.
    PlaneFromPoints(ground[0], ground[1], ground[2], ground[3], {0, 0, 0}, {1, 1, 0}, {0, 1, 0});
    Point4D middle;
    Point4D nearRight;
    Point4D farRight;
    if (Intersect(ground, eye, rightMiddle, middle)) Intersect(ground, eye, rightBottom, nearRight);

    bool clamp = true;
    // The top ray descends only when its corner ends up below the eye. Otherwise it never meets
    // the ground ahead, and clamp stays true so that farRight is still filled.
    if (rightTop.z < h) {
        Intersect(ground, eye, rightTop, farRight);
        clamp = (farRight.y - nearRight.y) > setup.farLimit;
    }
    if (clamp) {
        // F beyond the near edge along the ray through the middle of the view.
        const double k = setup.farLimit / (middle.y - nearRight.y);
        // The factor k makes the depth grow by exactly farLimit. With nearRight.y = 50, middle.y =
        // 100 and farLimit = 200, k is 4 and the far depth 250. Using the same k for x keeps the
        // corner on the ground line through nearRight and middle, the side edge of the view.
        farRight.x = nearRight.x + (middle.x - nearRight.x) * k;
        farRight.y = nearRight.y + (middle.y - nearRight.y) * k;
        farRight.z = 0.0;
    }

    // The view is symmetric about x = 0, so only the right side is computed and the left is its
    // mirror image. The kUnused slot is not written.
    frustum[Frustum::kFarLeft] = MirrorX(farRight);
    frustum[Frustum::kNearLeft] = MirrorX(nearRight);
    frustum[Frustum::kFarRight] = farRight;
    frustum[Frustum::kNearRight] = nearRight;
    frustum[Frustum::kTopLeft] = MirrorX(rightTop);
    frustum[Frustum::kBottomLeft] = MirrorX(rightBottom);
    frustum[Frustum::kMiddleLeft] = MirrorX(rightMiddle);
    frustum[Frustum::kTopRight] = rightTop;
    frustum[Frustum::kBottomRight] = rightBottom;
    frustum[Frustum::kMiddleRight] = rightMiddle;
    frustum[Frustum::kEye] = eye;
    frustum[Frustum::kCentre] = centre;
    return 1;
}

void ProjectToScreen(Point4D& out, Point4D& point, int32_t centreX, int32_t centreY, double focalX,
                     int32_t focalY) {
    // The depth must not be zero. With centre (400, 240), both focal lengths 500 and the point
    // (10, 100, 5), the result is x = 450, y = 215, z = 100. It is built in a local first, so out
    // and point may be the same object.
    const double depth = point.y;
    Point4D result;
    result.x = centreX + focalX * point.x / depth;
    result.y = centreY - focalY * point.z / depth;
    result.z = depth;
    result.w = point.w;
    out = result;
    point = result;
}

void ScreenToGround(Point4D& out, int32_t width, int32_t height, int32_t x, int32_t y,
                    const Frustum& frustum) {
    const Point4D& topLeft = frustum[Frustum::kTopLeft];
    const Point4D& topRight = frustum[Frustum::kTopRight];
    const Point4D& bottomLeft = frustum[Frustum::kBottomLeft];
    const double a = width;
    const double b = height;
    Point4D p;
    // Row 0 gives the top edge and row height the bottom edge. The rectangle is tilted, so y and z
    // both change with the row, while x depends on the column alone.
    p.x = topLeft.x + (topRight.x - topLeft.x) * x / a;
    p.y = topLeft.y - (topLeft.y - bottomLeft.y) * y / b;
    p.z = bottomLeft.z + (topLeft.z - bottomLeft.z) * (b - y) / b;
    p.w = 0.0;
    RayToGround(out, SegmentPair(frustum[Frustum::kEye], p));
}

void RayToGround(Point4D& out, const SegmentPair& ray) {
    const Point4D dir = ray.Direction();
    // Level and rising rays leave here, which also keeps the division below away from zero.
    if (dir.z >= 0.0) {
        out = kNoGroundHit;
        return;
    }
    const Point4D& s = ray.start;
    // Scales the direction to a drop of one unit, then follows it for the start height: from
    // height 50 with direction (0, 100, -25), k is 0.04 and the hit lies 200 ahead.
    const double k = 1.0 / (-dir.z);
    out = {s.x + dir.x * k * s.z, s.y + dir.y * k * s.z, 0.0, 0.0};
}
