/*
 * Places cameras, builds view frustums from them and compares corners, rays and pixels with plain
 * trigonometry. PlaceCamera fills the eye height and tilt of a CameraSetup, BuildFrustum turns the
 * setup into corner points, and ScreenToGround needs that finished frustum to map pixels. In the
 * frustum x runs to the right, y ahead and z up, with the ground at z = 0 and the eye straight
 * above the origin.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mapdata/PerspectiveGeometry.h"

namespace {

constexpr double kDegree = 3.14159265358979 / 180.0;

// The eye ends up 100 * sin(tilt) high, so 50 for 30 degrees. Half the height over the distance is
// 1, which opens the view 45 degrees above and below its centre ray; the cases further down count
// on that. The last argument shows that PlaceCamera takes null when the ground point isn't wanted.
CameraSetup ViewSetup(double tiltDegrees, double farLimit = 1000.0) {
    CameraSetup s;
    s.width = 3.0;
    s.height = 2.0;
    s.distance = 1.0;
    s.farLimit = farLimit;
    PlaceCamera(s, tiltDegrees * kDegree, 100, 0.0, 0.0, 0.0, nullptr);
    return s;
}

Frustum Build(const CameraSetup& setup) {
    Frustum f;
    CameraSetup copy;
    // EXPECT and not ASSERT, since ASSERT returns without a value and works only in void
    // functions.
    EXPECT_EQ(BuildFrustum(copy, setup, f), 1);
    return f;
}

void ExpectNear(const Point4D& a, const Point4D& b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

}  // namespace

TEST(PerspectiveGeometryTest, PlaceCameraRaisesTheEyeBehindTheCentre) {
    struct Case {
        double rotationDegrees;
        double groundX, groundY;
    };
    // 200 units away at 30 degrees: 100 up, 173.2 back along the ground.
    const double back = 200 * std::cos(30 * kDegree);
    const Case cases[] = {
        {0, 1000, 2000 - back},
        {90, 1000 - back, 2000},
        {180, 1000, 2000 + back},
    };
    // The eye stands opposite to the viewing direction: at rotation 90 the view looks along x, so
    // the eye moves back to x = 1000 - 173.2 = 826.8.
    for (const Case& c : cases) {
        CameraSetup s;
        PointD ground;
        PlaceCamera(s, 30 * kDegree, 200, c.rotationDegrees * kDegree, 1000, 2000, &ground);
        EXPECT_NEAR(s.eyeHeight, 100.0, 1e-9);
        EXPECT_EQ(s.tilt, 30 * kDegree);
        EXPECT_NEAR(ground.x, c.groundX, 1e-9);
        EXPECT_NEAR(ground.y, c.groundY, 1e-9);
    }
}

TEST(PerspectiveGeometryTest, TiltTurnsAboutTheEye) {
    CameraSetup s = ViewSetup(30);
    // One unit straight ahead at eye height 50. Turning down by 30 degrees brings y to 0.866 and z
    // to 49.5, while x and w stay as they are.
    Point4D ahead{2, 1, s.eyeHeight, 5};
    TiltAboutEye(s, ahead, std::sin(30 * kDegree), std::cos(30 * kDegree));
    ExpectNear(ahead, {2, std::cos(30 * kDegree), s.eyeHeight - std::sin(30 * kDegree), 5});
    // The pivot itself stays put whatever sine and cosine are given.
    Point4D eye{0, 0, s.eyeHeight, 0};
    TiltAboutEye(s, eye, 0.6, 0.8);
    ExpectNear(eye, {0, 0, s.eyeHeight, 0});
}

TEST(PerspectiveGeometryTest, LeftSideMirrorsTheRight) {
    // Covers both ways of finding the far corners: at 10 and 30 degrees the top rays rise and are
    // clamped, at 60 and 85 they reach the ground within the limit.
    for (double tilt : {10.0, 30.0, 60.0, 85.0}) {
        SCOPED_TRACE(tilt);
        const Frustum f = Build(ViewSetup(tilt));
        const std::pair<int, int> mirrored[] = {
            {Frustum::kFarLeft, Frustum::kFarRight},
            {Frustum::kNearLeft, Frustum::kNearRight},
            {Frustum::kTopLeft, Frustum::kTopRight},
            {Frustum::kBottomLeft, Frustum::kBottomRight},
            {Frustum::kMiddleLeft, Frustum::kMiddleRight},
        };
        for (auto [left, right] : mirrored) {
            // The match is exact, not within a tolerance: a left corner differs from its right one
            // in the sign of x alone.
            Point4D expected = f[right];
            expected.x = -expected.x;
            EXPECT_EQ(f[left], expected) << left;
        }
        EXPECT_EQ(f[Frustum::kNearRight].z, 0.0);
        EXPECT_EQ(f[Frustum::kFarRight].z, 0.0);
        EXPECT_EQ(f[Frustum::kEye], (Point4D{0, 0, f[Frustum::kEye].z, 0}));
    }
}

TEST(PerspectiveGeometryTest, FortyFiveDegreesPutsTheNearEdgeUnderTheEye) {
    // Vertical half-angle of 45 degrees (d = 1, H = 2): the bottom ray is vertical.
    const CameraSetup s = ViewSetup(45);
    const Frustum f = Build(s);
    EXPECT_NEAR(f[Frustum::kNearRight].y, 0.0, 1e-12);
    EXPECT_NEAR(f[Frustum::kNearLeft].y, 0.0, 1e-12);
    // The near rectangle's bottom edge lies right under the eye as well.
    EXPECT_NEAR(f[Frustum::kBottomRight].y, 0.0, 1e-12);
    // The top ray is horizontal, so it never meets the ground: clamped.
    EXPECT_NEAR(f[Frustum::kFarRight].y, s.farLimit, 1e-9);
}

TEST(PerspectiveGeometryTest, GroundCornersAreWhereTheCornerPixelsLand) {
    // A steep view whose top rays land well within the far limit.
    const Frustum f = Build(ViewSetup(70));
    const int32_t w = 320, h = 240;
    struct Case {
        int32_t x, y;
        int slot;
    };
    // Screen rows count downwards, so row 0 sees the far edge and row h the near one. The corners
    // are w and h themselves, not the last pixel inside.
    const Case cases[] = {{w, 0, Frustum::kFarRight},
                          {0, 0, Frustum::kFarLeft},
                          {w, h, Frustum::kNearRight},
                          {0, h, Frustum::kNearLeft}};
    for (const Case& c : cases) {
        Point4D ground;
        ScreenToGround(ground, w, h, c.x, c.y, f);
        ExpectNear(ground, f[c.slot], 1e-6);
    }
    // The middle of the screen sees the ground point under the view's centre ray.
    Point4D centre;
    ScreenToGround(centre, w, h, w / 2, h / 2, f);
    EXPECT_NEAR(centre.x, 0.0, 1e-9);
    EXPECT_NEAR(centre.y, f[Frustum::kEye].z / std::tan(70 * kDegree), 1e-6);
}

TEST(PerspectiveGeometryTest, FarCornersAreClampedToTheFarLimit) {
    struct Case {
        const char* name;
        double tilt, farLimit;
        bool clamped;
    };
    // At tilt 20 the top rays rise 25 degrees above the horizon. At 60 they fall by 15 degrees and
    // land about 323 units ahead, beyond a limit of 50 but well within 1000.
    const Case cases[] = {
        {"top rays miss the ground", 20, 1000, true},
        {"top rays land beyond the limit", 60, 50, true},
        {"top rays land within the limit", 60, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frustum f = Build(ViewSetup(c.tilt, c.farLimit));
        const Point4D& nearRight = f[Frustum::kNearRight];
        const Point4D& farRight = f[Frustum::kFarRight];
        if (c.clamped) {
            EXPECT_NEAR(farRight.y - nearRight.y, c.farLimit, 1e-9);
            // Along the ray through the middle of the view's right edge.
            Point4D middle;
            // The middle row looks down even when the top row sees the sky, so this ray has a
            // ground point to give the direction.
            RayToGround(middle, SegmentPair(f[Frustum::kEye], f[Frustum::kMiddleRight]));
            // Zero when the near corner, this ground point and the far corner lie on one line.
            const double cross = (farRight.x - nearRight.x) * (middle.y - nearRight.y) -
                                 (farRight.y - nearRight.y) * (middle.x - nearRight.x);
            EXPECT_NEAR(cross, 0.0, 1e-9);
        } else {
            EXPECT_LT(farRight.y - nearRight.y, c.farLimit);
            Point4D top;
            RayToGround(top, SegmentPair(f[Frustum::kEye], f[Frustum::kTopRight]));
            ExpectNear(farRight, top, 1e-6);
        }
    }
}

TEST(PerspectiveGeometryTest, TiltOutsideTheOpenRightAngleIsRefused) {
    // Both ends of the range are refused: 0 as well as half of pi in the same digits as kDegree.
    for (double tilt : {0.0, -0.1, 3.14159265358979 * 0.5, 2.0}) {
        CameraSetup s = ViewSetup(30);
        s.tilt = tilt;
        Frustum f;
        // Marker values, to see that a refused build leaves the frustum untouched.
        f[Frustum::kNearRight] = {7, 7, 7, 7};
        CameraSetup copy;
        EXPECT_EQ(BuildFrustum(copy, s, f), 0) << tilt;
        EXPECT_EQ(f[Frustum::kNearRight], (Point4D{7, 7, 7, 7}));
        EXPECT_EQ(copy.tilt, tilt);  // the setup is copied all the same
    }
}

TEST(PerspectiveGeometryTest, PixelsAboveTheHorizonMissTheGround) {
    const Frustum f = Build(ViewSetup(20));  // flat: the top rows look at the sky
    // Starts with values that are no valid answer, so the miss below has to be written by the
    // call.
    Point4D out{5, 5, 5, 5};
    ScreenToGround(out, 320, 240, 160, 0, f);
    EXPECT_EQ(out, kNoGroundHit);
    // The bottom row looks 20 + 45 = 65 degrees down, short of vertical, so its ground point is
    // still ahead of the eye.
    ScreenToGround(out, 320, 240, 160, 240, f);
    EXPECT_EQ(out.z, 0.0);
    EXPECT_GT(out.y, 0.0);
}

TEST(PerspectiveGeometryTest, RayToGround) {
    struct Case {
        Point4D start, end, expected;
    };
    // In the first case z falls by 2 per step from 10, so the ground is five steps away: (5, 10,
    // 0). The second shows that w comes back as zero. A ray that doesn't fall has no ground point.
    const Case cases[] = {
        {{0, 0, 10, 0}, {1, 2, 8, 0}, {5, 10, 0, 0}},
        {{3, 4, 10, 9}, {3, 5, 0, 9}, {3, 5, 0, 0}},
        {{0, 0, 10, 0}, {5, 5, 10, 0}, kNoGroundHit},  // level
        {{0, 0, 10, 0}, {0, 1, 11, 0}, kNoGroundHit},  // rising
    };
    for (const Case& c : cases) {
        Point4D out;
        RayToGround(out, SegmentPair(c.start, c.end));
        ExpectNear(out, c.expected);
    }
}

TEST(PerspectiveGeometryTest, ProjectToScreen) {
    struct Case {
        Point4D point, expected;
    };
    // Depth is y: the screen x is 100 + 20 * x / y and the screen y is 50 - 10 * z / y. For (2, 4,
    // -1) that gives 110 and 52.5. The result's z holds the depth, and w passes through.
    const Case cases[] = {
        {{0, 5, 0, 0}, {100, 50, 5, 0}},     // straight ahead: the screen centre
        {{2, 4, -1, 7}, {110, 52.5, 4, 7}},  // right and below
        {{-3, 2, 2, 0}, {70, 40, 2, 0}},
    };
    for (const Case& c : cases) {
        // A copy, because the call writes the result over its input point too, as the last check
        // shows.
        Point4D point = c.point;
        Point4D out;
        ProjectToScreen(out, point, 100, 50, 20.0, 10);
        ExpectNear(out, c.expected);
        EXPECT_EQ(point, out);
    }
}
