/*
 * Checks how a tilted map view turns tilt, rotation, scale and centre into a camera, a visible
 * area and conversions between map units and pixels. The fixture's Place() brings the view to a
 * known state on a 640 x 480 screen, and the tests then change single settings and read the
 * results back. Camera positions are computed again here by trigonometry, while the point tests
 * play the two conversion directions against each other. Where the sky shows, the y0 of
 * GetScreenRect() serves as the row of the horizon.
 */
#include "maprender/ViewTransform3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mapdata/CoordinateSystem.h"

namespace {

class ViewTransform3DTest : public ::testing::Test {
protected:
    // Sets everything the conversions are tested with, so a loop can call it again for each case.
    // The latitude correction is not among these settings, so a test that depends on it has to set
    // it itself.
    void Place(int32_t scale, int32_t rotation = 0, int32_t tilt = 50) {
        view.SetCoordinateSystem(&cs);
        view.SetScreenSize(640, 480);
        view.SetTilt(tilt);
        view.SetRotation(rotation);
        view.SetScale(scale);
        view.SetCentre(7.42, 43.73);
    }

    UnitCoordinateSystem cs{100000};
    ViewTransform3D view{50, 0};
};

TEST_F(ViewTransform3DTest, TiltIsKeptBetweenOneAndEightyNineDegrees) {
    for (const auto& [given, kept] : {std::pair{0, 1}, {-5, 1}, {1, 1}, {50, 50}, {89, 89},
                                      {90, 89}, {95, 89}}) {
        view.SetTilt(given);
        EXPECT_EQ(view.GetTilt(), kept) << given;
        // The sine has to follow the kept tilt, not the given one: after SetTilt(95) it is the
        // sine of 89 degrees.
        EXPECT_DOUBLE_EQ(view.GetTiltSin(), std::sin(kept * 3.14159265358979 / 180));
    }
}

TEST_F(ViewTransform3DTest, CameraDistanceAndFarDistanceFollowTheScale) {
    Place(100);
    EXPECT_EQ(view.CameraDistance(), 600);  // 100000 units per degree x 100 x 6e-5
    struct Case {
        int32_t scale;
        double factor;
    };
    // The scales sit on both sides of each step in the factor: 60 is the last with 2.2, 61 to 160
    // have 2.0, and 161 is the first with 1.8.
    for (const Case& c : {Case{60, 2.2}, {61, 2.0}, {160, 2.0}, {161, 1.8}}) {
        SCOPED_TRACE(c.scale);
        view.SetScale(c.scale);
        EXPECT_EQ(view.GetScale(), c.scale);
        EXPECT_DOUBLE_EQ(view.FarDistance(), view.CameraDistance() * c.factor);
    }
}

TEST_F(ViewTransform3DTest, CameraStandsBehindTheCentreAndLooksAtIt) {
    for (const int32_t rotation : {0, 30, 200}) {
        SCOPED_TRACE(rotation);
        Place(100, rotation);
        const double t = 50 * 3.14159265358979 / 180, r = rotation * 3.14159265358979 / 180;
        const double d = view.CameraDistance();
        Point4D eye;
        view.GetCameraPosition(eye);
        // The view looks along (sin r, cos r), so the eye stands back from the centre the opposite
        // way. At rotation 0 and distance 600 that is 600 x cos 50, about 386 units towards
        // smaller y, at a height of 600 x sin 50, about 460.
        EXPECT_NEAR(eye.x, view.CentreX() - std::sin(r) * d * std::cos(t), 1e-6);
        EXPECT_NEAR(eye.y, view.CentreY() - std::cos(r) * d * std::cos(t), 1e-6);
        EXPECT_NEAR(eye.z, d * std::sin(t), 1e-9);
        EXPECT_EQ(eye.w, 0.0);
        // The centre lies on the view axis: the middle of the screen.
        int32_t sx = 0, sy = 0;
        view.WorldToScreen(view.CentreX(), view.CentreY(), sx, sy);
        EXPECT_NEAR(sx, 320, 1);
        EXPECT_NEAR(sy, 240, 1);
    }
}

TEST_F(ViewTransform3DTest, MarginWidensTheVisibleAreaUpToScale200) {
    for (const int32_t scale : {200, 201}) {
        SCOPED_TRACE(scale);
        Place(scale);
        const auto& polygon = view.VisiblePolygon();
        ASSERT_EQ(polygon.size(), 4u);
        // Near right, far right, far left, near left.
        const int corners[] = {Frustum::kNearRight, Frustum::kFarRight, Frustum::kFarLeft,
                               Frustum::kNearLeft};
        const double m = scale <= 200 ? 2.0 * ViewTransform3D::kDefaultOption : 0.0;
        // Rotation is 0 here, so near means smaller y and right means larger x. The signs push
        // each corner outwards: near right moves by (m, -m), far left by (-m, m).
        const double dx[] = {m, m, -m, -m}, dy[] = {-m, m, m, -m};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(polygon[size_t(i)].x, view.MapFrame()[corners[i]].x + dx[i], 1e-6);
            EXPECT_NEAR(polygon[size_t(i)].y, view.MapFrame()[corners[i]].y + dy[i], 1e-6);
        }
        EXPECT_EQ(view.VisibleEdges().size(), 4u);
    }
}

TEST_F(ViewTransform3DTest, PointsRoundTripBelowTheHorizon) {
    // At a shallow tilt the sky shows above the far edge. Screen points go
    // to the map and back to within a pixel plus the pixels one map unit
    // (truncated twice, and once more by the latitude correction) spans there.
    for (const bool correction : {false, true}) {
        for (const int32_t rotation : {0, 37}) {
            SCOPED_TRACE(testing::Message() << "rotation " << rotation << " correction "
                                            << correction);
            Place(100, rotation, 20);
            view.SetCorrectionEnabled(correction);
            Rect screen;
            view.GetScreenRect(screen);
            ASSERT_GT(screen.y0, 0);
            ASSERT_LT(screen.y0, 240);
            for (int32_t sy = screen.y0 + 20; sy < 480; sy += 23) {
                for (int32_t sx = 0; sx < 640; sx += 37) {
                    int32_t x = 0, y = 0, bx = 0, by = 0, nx = 0, ny = 0;
                    ASSERT_TRUE(view.ScreenToWorld(sx, sy, x, y)) << sx << ", " << sy;
                    view.WorldToScreen(x, y, bx, by);
                    // Three units cover the two truncations and the one of the correction. If the
                    // shifted point lands 4 pixels away, the slack is 5; it grows towards the
                    // horizon, where one unit spans fewer pixels but never drops below 1.
                    view.WorldToScreen(x + 3, y + 3, nx, ny);
                    const int32_t slack = 1 + std::max(std::abs(nx - bx), std::abs(ny - by));
                    EXPECT_LE(std::abs(bx - sx), slack) << sx << ", " << sy;
                    EXPECT_LE(std::abs(by - sy), slack) << sx << ", " << sy;
                }
            }
        }
    }
}

TEST_F(ViewTransform3DTest, SkyPointsAnswerTheGroundBelowTheHorizon) {
    Place(100, 0, 20);
    Rect screen;
    view.GetScreenRect(screen);
    int32_t x = 0, y = 0, hx = 0, hy = 0;
    // A sky point returns false but still fills x and y, with the ground that the same column
    // shows two rows below the horizon.
    EXPECT_FALSE(view.ScreenToWorld(100, 0, x, y));
    EXPECT_TRUE(view.ScreenToWorld(100, screen.y0 + 2, hx, hy));
    EXPECT_EQ(std::pair(x, y), std::pair(hx, hy));
}

TEST_F(ViewTransform3DTest, PointsAtOrBehindTheEyeAreOffScreen) {
    Place(100);
    PointD ground;
    view.GetCameraGroundPoint(ground);
    // At rotation 0 the view looks towards larger y, so 5000 units less than the ground point
    // under the camera lies behind it. The second point takes the coordinates to their lowest
    // values, where a 32-bit difference could overflow.
    const int32_t behind[][2] = {
        {static_cast<int32_t>(ground.x), static_cast<int32_t>(ground.y) - 5000},
        {INT32_MIN, INT32_MIN},
    };
    for (const auto& p : behind) {
        int32_t sx = 0, sy = 0;
        view.WorldToScreen(p[0], p[1], sx, sy);
        EXPECT_EQ(sy, ViewTransform3D::kOffScreen);
    }
    // Far out to the side but ahead: coordinates stay clamped, never wrap.
    int32_t sx = 0, sy = 0;
    view.WorldToScreen(INT32_MAX, view.CentreY() + 100, sx, sy);
    EXPECT_LE(sx, ViewTransform3D::kOffScreen);
    EXPECT_GT(sx, 640);
}

TEST_F(ViewTransform3DTest, RefusesAnEmptyScreenAndKeepsTheView) {
    Place(100);
    Point4D before;
    view.GetCameraPosition(before);
    // One zero side is enough for the size to be refused; the width stays 640 and the camera does
    // not move.
    view.SetScreenSize(0, 480);
    EXPECT_EQ(view.ScreenWidth(), 640);
    Point4D after;
    view.GetCameraPosition(after);
    EXPECT_EQ(before, after);
}

}  // namespace
