#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geodesic.h"
#include "mapdata/Geometry.h"
#include "maprender/ViewTransform2D.h"

namespace {

class ViewTransform2DTest : public ::testing::Test {
protected:
    // A view on a screen, centred and scaled, updated twice so that the
    // latitude correction of the centre is in place.
    void Place(int32_t w, int32_t h, double lon, double lat, int32_t scale, int32_t rotation = 0) {
        view.SetCoordinateSystem(&cs);
        view.SetScreenSize(w, h);
        view.SetScale(scale);
        view.SetRotation(rotation);
        view.SetCentre(lon, lat);
        view.Update();
    }

    UnitCoordinateSystem cs{100000};
    ViewTransform2D view;
};

// Screen positions of a few map points around 7.42, 43.73 and map positions
// of a few screen points, both ways of unprojecting, as one list.
std::vector<int32_t> Projections(const ViewTransform2D& v) {
    std::vector<int32_t> out;
    for (const auto& [dx, dy] : {std::pair{0, 0}, {100, 50}, {-300, 700}, {2000, -1500}}) {
        int32_t sx = 0, sy = 0;
        v.WorldToScreen(742000 + dx, 4373000 + dy, sx, sy);
        out.insert(out.end(), {sx, sy});
    }
    for (const auto& [sx, sy] : {std::pair{0, 0}, {10, 10}, {160, 120}, {319, 239}}) {
        int32_t x = 0, y = 0;
        v.ScreenToWorld(sx, sy, x, y);
        out.insert(out.end(), {x, y});
        v.ScreenToWorld2(sx, sy, x, y);
        out.insert(out.end(), {x, y});
    }
    return out;
}

TEST_F(ViewTransform2DTest, ReferenceSizeShrinksOnlyLargeScreens) {
    struct Case {
        int32_t w, h, rw, rh;
    } cases[] = {
        {800, 480, 480, 288}, {640, 480, 384, 288}, {639, 480, 639, 480},
        {480, 640, 288, 384}, {320, 240, 320, 240}, {640, 479, 640, 479},
    };
    for (const Case& c : cases) {
        Place(c.w, c.h, 7.42, 43.73, 100);
        EXPECT_EQ(view.ReferenceWidth(), c.rw) << c.w << "x" << c.h;
        EXPECT_EQ(view.ReferenceHeight(), c.rh) << c.w << "x" << c.h;
    }
}

TEST_F(ViewTransform2DTest, ScaleIsMetresPerFortyEightReferencePixelsAtLatitude52) {
    struct Case {
        int32_t w, h, scale;
        double lat, metres;
    } cases[] = {
        {240, 320, 100, 52.0, 500.0},     // t = 500
        {240, 320, 100, 10.0, 500.0},     // measured at 52 whatever the centre
        {800, 480, 1000, 43.7, 10000.0},  // reference width 480
        {320, 240, 40, -33.9, 266.0},     // t = 266 (truncated)
    };
    for (const Case& c : cases) {
        Place(c.w, c.h, 7.0, c.lat, c.scale);
        const Rect& b = view.BaseRect();
        const double widthDegrees = (b.x1 - b.x0) / 100000.0;
        EXPECT_NEAR(HaversineDistance(7.0, 52.0, 7.0 + widthDegrees, 52.0), c.metres, 1.0)
            << c.w << " " << c.scale << " " << c.lat;
        // Height follows the reference aspect.
        EXPECT_NEAR(double(b.y1 - b.y0) / (b.x1 - b.x0),
                    double(view.ReferenceHeight()) / view.ReferenceWidth(), 0.01);
    }
}

TEST_F(ViewTransform2DTest, LatitudeCorrectionFollowsTheCentre) {
    struct Case {
        double lat;
        int32_t den;
    } cases[] = {{52.0, 49}, {0.0, 80}, {-52.0, 49}, {60.0, 40}, {89.0, 1}};
    for (const Case& c : cases) {
        Place(320, 240, 0.0, c.lat, 100);
        EXPECT_EQ(view.CorrectionNumerator(), 80);
        EXPECT_EQ(view.CorrectionDenominator(), c.den) << c.lat;
    }
}

TEST_F(ViewTransform2DTest, CentreAndCornerLandOnTheScreenCentreAndCorner) {
    Place(320, 240, 0.0, 0.0, 1000);  // correction 80/80
    int32_t sx = 0, sy = 0;
    view.WorldToScreen(view.CentreX(), view.CentreY(), sx, sy);
    EXPECT_NEAR(sx, 160, 1);
    EXPECT_NEAR(sy, 120, 1);
    const Rect& b = view.BaseRect();
    view.WorldToScreen(b.x1, b.y0, sx, sy);
    EXPECT_EQ(sx, 320);
    EXPECT_EQ(sy, 240);
    view.WorldToScreen(b.x0, b.y1, sx, sy);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
}

TEST_F(ViewTransform2DTest, RotationPutsTheHeadingAtTheTop) {
    struct Case {
        int32_t rotation;
        int32_t dx, dy;  // map units from the centre
    } cases[] = {{0, 0, 500}, {90, 500, 0}, {180, 0, -500}, {270, -500, 0}, {-90, -500, 0}};
    for (const Case& c : cases) {
        Place(320, 240, 7.42, 43.73, 400, c.rotation);
        int32_t sx = 0, sy = 0;
        view.WorldToScreen(view.CentreX() + c.dx, view.CentreY() + c.dy, sx, sy);
        EXPECT_NEAR(sx, 160, 1) << c.rotation;
        EXPECT_LT(sy, 110) << c.rotation;
    }
}

// Each direction truncates at a few steps, so points come back within a few
// pixels (screen to map to screen; the inverse truncates the unstretched y
// offset, which the latitude stretch then widens) or the map units of about
// three pixels (map to screen to map). Zoomed in to a few map units across, the rounding of the
// view's edges to whole units also bends the scale by up to two units per
// width; that share grows with the distance from the centre.
// What the integer arithmetic loses on a round trip screen -> map -> screen.
// Map points are whole units, so the screen point comes back only to within
// the pixels that a unit spans: kx across (screen width over the base
// rectangle's width), ky down per corrected unit, a map unit in y being
// stretch = 80 / denominator corrected units. Unprojecting truncates x and
// y to whole units (< 1 unit each) after flooring the rotated pixel offsets
// (< 1 pixel, < 2 in y with the correction); projecting truncates the
// corrected y difference (< 1 corrected unit), floors the rotation (< 1 unit)
// and truncates to a pixel (< 1). The screen centre maps to the middle of the
// base rectangle, which lies ox, oy units off the centre's own units (each
// edge is rounded to units apart). Rotated by C = |cos|, S = |sin|, those
// losses give the bounds below; on the table's views the largest error
// reaches 95% of them, and 215 pixels at scale 1, where one unit spans
// ~55 pixels across and three times that down at latitude 70.5.
TEST_F(ViewTransform2DTest, ProjectionsRoundTrip) {
    const double centres[][2] = {{7.42, 43.73},  {0.0, 0.0},   {-122.4, 37.8},
                                 {151.2, -33.9}, {25.0, 70.5}, {-179.0, -60.0}};
    const int32_t scales[] = {1, 40, 100, 2000, 100000, 1000000};
    const int32_t rotations[] = {0, 17, 90, 135, 200, 359};
    for (const auto& c : centres) {
        for (int32_t scale : scales) {
            for (int32_t rotation : rotations) {
                Place(480, 640, c[0], c[1], scale, rotation);
                const Rect& b = view.BaseRect();
                const double stretch = 80.0 / view.CorrectionDenominator();
                const double kx = double(view.ScreenWidth()) / (b.x1 - b.x0);
                const double ky = double(view.ScreenHeight()) / (b.y1 - b.y0);
                const double C = std::abs(view.Cosine16() / 65536.0);
                const double S = std::abs(view.Sine16() / 65536.0);
                const double ox = std::abs(view.CentreX() - (b.x0 + b.x1) / 2.0);
                const double oy = std::abs(view.CentreY() - (b.y0 + b.y1) / 2.0);
                const double lossX = kx * (C * (1 + ox) + S * (stretch * (1 + oy) + 1) + 1) + C +
                                     2 * S * stretch + 1;
                const double lossY = ky * (S * (1 + ox) + C * (stretch * (1 + oy) + 1) + 1) + S +
                                     2 * C * stretch + 1;
                const double unitsPerPixel = double(b.x1 - b.x0) / view.ScreenWidth();
                const double bend = 2.0 / (b.x1 - b.x0) + 2.0 / (b.y1 - b.y0);
                for (int32_t sx = 0; sx <= 480; sx += 60) {
                    for (int32_t sy = 0; sy <= 640; sy += 80) {
                        const std::string where = std::to_string(c[0]) + " scale " +
                                                  std::to_string(scale) + " rotation " +
                                                  std::to_string(rotation);
                        int32_t x = 0, y = 0, bx = 0, by = 0;
                        ASSERT_TRUE(view.ScreenToWorld(sx, sy, x, y));
                        view.WorldToScreen(x, y, bx, by);
                        EXPECT_LE(std::abs(bx - sx), lossX) << where;
                        EXPECT_LE(std::abs(by - sy), lossY) << where;

                        const int32_t px = x + 7, py = y - 3;
                        int32_t qx = 0, qy = 0, wx = 0, wy = 0;
                        view.WorldToScreen(px, py, qx, qy);
                        view.ScreenToWorld(qx, qy, wx, wy);
                        const double unitsFromCentre =
                            std::abs(px - view.CentreX()) + std::abs(py - view.CentreY()) * stretch;
                        const double unitTolerance =
                            2.0 + 3.0 * unitsPerPixel * stretch + bend * unitsFromCentre;
                        EXPECT_LE(std::abs(wx - px), unitTolerance) << where;
                        EXPECT_LE(std::abs(wy - py), unitTolerance) << where;
                    }
                }
            }
        }
    }
}

// The projection as it was written with a division per coordinate, kept as
// the reference the prepared divisors must match bit for bit.
void ReferenceWorldToScreen(const ViewTransform2D& v, int32_t x, int32_t y, int32_t& sx,
                            int32_t& sy) {
    const int64_t S = v.Sine16();
    const int64_t C = v.Cosine16();
    const int64_t dx = static_cast<int32_t>(int64_t{x} - v.CentreX());
    const int64_t dy =
        static_cast<int32_t>(static_cast<int64_t>(static_cast<int32_t>(int64_t{y} - v.CentreY())) *
                             v.CorrectionNumerator() / v.CorrectionDenominator());
    const int32_t rx = static_cast<int32_t>((C * dx - S * dy) >> 16);
    const int32_t ry = static_cast<int32_t>((S * dx + C * dy) >> 16);
    const Rect& b = v.BaseRect();
    const int64_t x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1;
    sx = static_cast<int32_t>((v.CentreX() + int64_t{rx} - x0) * v.ScreenWidth() / (x1 - x0));
    sy = static_cast<int32_t>((y1 - (v.CentreY() + int64_t{ry})) * v.ScreenHeight() / (y1 - y0));
}

// Seeded points near and far from the centre, for views at many scales,
// rotations, latitudes and screens, and for a view never updated.
TEST_F(ViewTransform2DTest, ProjectionMatchesPlainDivisionBitForBit) {
    struct Case {
        int32_t w, h;
        double lon, lat;
        int32_t scale, rotation;
    };
    const Case cases[] = {
        {800, 480, 7.42, 43.73, 2000, 0},       {800, 480, 7.42, 43.73, 2000, 37},
        {320, 240, -73.9, 40.7, 1, 271},        {480, 640, 139.7, 35.7, 500000, 180},
        {640, 480, 18.6, 54.35, 75, 359},       {1024, 600, -0.1, 89.0, 30, 90},
        {240, 320, 151.2, -33.9, 20000000, 45},
    };
    std::mt19937 rng(121);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " scale " << c.scale << " rotation "
                                        << c.rotation << " at " << c.lat);
        Place(c.w, c.h, c.lon, c.lat, c.scale, c.rotation);
        const Rect& r = view.VisibleRect();
        const int64_t spanX = int64_t{r.x1} - r.x0 + 1, spanY = int64_t{r.y1} - r.y0 + 1;
        int mismatches = 0;
        std::vector<int32_t> points, screen;
        for (int i = 0; i < 20000; ++i) {
            // Mostly around the visible area, some anywhere in 32 bits.
            int32_t x, y;
            if (i % 10 == 9) {
                x = static_cast<int32_t>(rng());
                y = static_cast<int32_t>(rng());
            } else {
                x = static_cast<int32_t>(r.x0 - spanX + static_cast<int64_t>(rng() % (3 * spanX)));
                y = static_cast<int32_t>(r.y0 - spanY + static_cast<int64_t>(rng() % (3 * spanY)));
            }
            int32_t sx = 0, sy = 0, rx = 0, ry = 0;
            view.WorldToScreen(x, y, sx, sy);
            ReferenceWorldToScreen(view, x, y, rx, ry);
            mismatches += sx != rx || sy != ry;
            points.insert(points.end(), {x, y});
            screen.insert(screen.end(), {rx, ry});
        }
        EXPECT_EQ(mismatches, 0);
        // The batch form, into another array and in place.
        std::vector<int32_t> many(points.size());
        view.WorldToScreenMany(points.data(), many.data(), points.size() / 2);
        EXPECT_TRUE(many == screen);
        view.WorldToScreenMany(points.data(), points.data(), points.size() / 2);
        EXPECT_TRUE(points == screen);
    }
    const ViewTransform2D fresh;
    for (int i = 0; i < 1000; ++i) {
        const int32_t x = static_cast<int32_t>(rng()) >> 8, y = static_cast<int32_t>(rng()) >> 8;
        int32_t sx = 0, sy = 0, rx = 0, ry = 0;
        fresh.WorldToScreen(x, y, sx, sy);
        ReferenceWorldToScreen(fresh, x, y, rx, ry);
        ASSERT_EQ(std::pair(sx, sy), std::pair(rx, ry)) << x << ", " << y;
    }
}

// Single points and the batch form against plain division on a grid of
// offsets from the centre at every power of two (and one either side) up to
// the ends of 32 bits, so that points meet every bound of the
// double-precision path, and pairs of points meet across it: at scales from a few metres to whole continents, rotations, both
// hemispheres near the poles, and screens down to one pixel; then every
// count up to five from an odd start, in place, for the points left over.
TEST_F(ViewTransform2DTest, BatchMatchesSinglePointsAcrossItsBounds) {
    struct Case {
        int32_t w, h;
        double lon, lat;
        int32_t scale, rotation;
    };
    const Case cases[] = {
        {800, 480, 7.42, 43.73, 2000, 0},      {800, 480, 7.42, 43.73, 2000, 37},
        {320, 240, -73.9, 40.7, 1, 271},       {480, 640, 139.7, 35.7, 500000, 180},
        {1024, 600, -0.1, 89.0, 30, 90},       {240, 320, 151.2, -88.5, 20000000, 45},
        {1, 1, 0.0, 0.0, 1, 0},                {2048, 1536, -179.9, -10.0, 7, 315},
        {640, 480, 18.6, 54.35, 400000000, 1}, {800, 480, 7.42, 43.73, 3, 0},
        {800, 480, 7.42, -43.73, 3, 200},
    };
    std::vector<int64_t> offsets = {0, INT32_MIN, INT32_MAX};
    for (int k = 0; k <= 31; ++k) {
        for (int64_t d : {(int64_t{1} << k) - 1, int64_t{1} << k, (int64_t{1} << k) + 1}) {
            offsets.push_back(d);
            offsets.push_back(-d);
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " scale " << c.scale << " rotation "
                                        << c.rotation << " at " << c.lat);
        Place(c.w, c.h, c.lon, c.lat, c.scale, c.rotation);
        std::vector<int32_t> points, single;
        size_t singleMismatches = 0;
        for (int64_t ox : offsets) {
            for (int64_t oy : offsets) {
                const int32_t x = static_cast<int32_t>(view.CentreX() + ox);
                const int32_t y = static_cast<int32_t>(view.CentreY() + oy);
                int32_t sx = 0, sy = 0, rx = 0, ry = 0;
                view.WorldToScreen(x, y, sx, sy);
                ReferenceWorldToScreen(view, x, y, rx, ry);
                if ((sx != rx || sy != ry) && singleMismatches++ < 5) {
                    ADD_FAILURE() << "single point " << x << ", " << y << ": " << sx << ", " << sy
                                  << " against " << rx << ", " << ry;
                }
                points.insert(points.end(), {x, y});
                single.insert(single.end(), {rx, ry});
            }
        }
        EXPECT_EQ(singleMismatches, 0u);
        std::vector<int32_t> many(points.size());
        view.WorldToScreenMany(points.data(), many.data(), points.size() / 2);
        size_t mismatches = 0;
        for (size_t i = 0; i < many.size(); i += 2) {
            if (many[i] != single[i] || many[i + 1] != single[i + 1]) {
                if (mismatches++ < 5) {
                    ADD_FAILURE() << "point " << points[i] << ", " << points[i + 1] << ": "
                                  << many[i] << ", " << many[i + 1] << " against " << single[i]
                                  << ", " << single[i + 1];
                }
            }
        }
        EXPECT_EQ(mismatches, 0u);
        for (size_t count = 0; count <= 5; ++count) {
            std::vector<int32_t> some(points.begin() + 2 * 77, points.begin() + 2 * (77 + count));
            view.WorldToScreenMany(some.data(), some.data(), count);
            EXPECT_TRUE(std::equal(some.begin(), some.end(), single.begin() + 2 * 77)) << count;
        }
    }
}

TEST_F(ViewTransform2DTest, VisibleAreaCoversTheRotatedScreen) {
    Place(320, 240, 7.42, 43.73, 200, 30);
    const auto& poly = view.VisiblePolygon();
    ASSERT_EQ(poly.size(), 4u);
    ASSERT_EQ(view.VisibleEdges().size(), 4u);
    const Rect& v = view.VisibleRect();
    // Every screen corner maps inside the visible rectangle.
    for (auto [sx, sy] : {std::pair{0, 0}, {320, 0}, {0, 240}, {320, 240}}) {
        int32_t x = 0, y = 0;
        view.ScreenToWorld(sx, sy, x, y);
        EXPECT_TRUE(RectContains(v, x, y)) << sx << "," << sy;
    }
    // Each corner lies on its edge line and the one before it.
    for (size_t i = 0; i < 4; ++i) {
        const Line& e = view.VisibleEdges()[i];
        const PointD& p = poly[i];
        const PointD& q = poly[(i + 1) % 4];
        EXPECT_NEAR(e.a * p.x + e.b * p.y + e.c, 0.0, 1e-3 * std::abs(e.c) + 1.0);
        EXPECT_NEAR(e.a * q.x + e.b * q.y + e.c, 0.0, 1e-3 * std::abs(e.c) + 1.0);
    }
    // Rotated, the box around the polygon is larger than the unrotated view.
    EXPECT_GT(v.x1 - v.x0, view.BaseRect().x1 - view.BaseRect().x0);
    const RectD& d = view.VisibleRectDegrees();
    EXPECT_NEAR(d.x0, v.x0 / 100000.0, 1e-9);
    EXPECT_NEAR(d.y1, v.y1 / 100000.0, 1e-9);
}

// Changes that would leave a divisor at zero are refused; the view keeps
// projecting as before instead of dividing by zero.
TEST_F(ViewTransform2DTest, DegenerateChangesLeaveTheViewAsItWas) {
    struct Case {
        const char* what;
        int32_t scale;
        void (*change)(ViewTransform2D&);
    } cases[] = {
        {"scale 0", 100, [](ViewTransform2D& v) { v.SetScale(0); }},
        // Fewer than 48 reference pixels at scale 1: no metre across.
        {"narrow screen", 1, [](ViewTransform2D& v) { v.SetScreenSize(40, 30); }},
        {"empty screen", 100, [](ViewTransform2D& v) { v.SetScreenSize(0, 0); }},
        {"near the pole", 100, [](ViewTransform2D& v) { v.SetCentre(7.0, 89.5); }},
        {"at the pole", 100, [](ViewTransform2D& v) { v.SetCentre(7.0, -90.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(320, 240, 7.42, 43.73, c.scale, 30);
        const std::vector<int32_t> before = Projections(view);
        const double lon = view.CentreLon(), lat = view.CentreLat();
        const int32_t scale = view.GetScale(), width = view.ScreenWidth();

        c.change(view);
        EXPECT_EQ(Projections(view), before);
        EXPECT_EQ(view.CentreLon(), lon);
        EXPECT_EQ(view.CentreLat(), lat);
        EXPECT_EQ(view.GetScale(), scale);
        EXPECT_EQ(view.ScreenWidth(), width);
        // A later accepted change projects from the restored settings: the
        // same view set up afresh projects alike.
        view.SetRotation(45);
        ViewTransform2D fresh;
        fresh.SetCoordinateSystem(&cs);
        fresh.SetScreenSize(320, 240);
        fresh.SetScale(c.scale);
        fresh.SetRotation(45);
        fresh.SetCentre(7.42, 43.73);
        fresh.Update();
        EXPECT_EQ(Projections(view), Projections(fresh));
    }
}

TEST_F(ViewTransform2DTest, FitWidthChoosesTheScaleThatShowsTheRectangle) {
    Place(320, 240, 0.0, 0.0, 100);
    const int32_t scale = view.FitWidth(7.40, 43.75, 7.44, 43.72);
    EXPECT_DOUBLE_EQ(view.CentreLon(), 7.42);
    EXPECT_DOUBLE_EQ(view.CentreLat(), 43.735);
    EXPECT_EQ(view.GetScale(), scale);
    // Nothing applied yet.
    EXPECT_EQ(view.CentreX(), 0);

    view.SetCentre(view.CentreLon(), view.CentreLat());
    view.SetScale(scale);
    const Rect& b = view.BaseRect();
    EXPECT_NEAR((b.x1 - b.x0) / 100000.0, 0.04, 0.0002);
    EXPECT_NEAR(b.x0 / 100000.0, 7.40, 0.0002);
}

TEST(ViewTransformTest, CentreIsClampedToTheWorldBounds) {
    UnitCoordinateSystem cs(100000);
    ViewTransform2D view;
    view.SetCoordinateSystem(&cs);
    EXPECT_EQ(view.WorldBounds(), (RectD{-180.0, -90.0, 190.0, 90.0}));
    view.SetCentre(200.0, 40.0);
    EXPECT_EQ(view.CentreLon(), 190.0);
    EXPECT_EQ(view.CentreLat(), 40.0);
    view.SetCentre(-200.0, -40.0);
    EXPECT_EQ(view.CentreLon(), -180.0);
    EXPECT_EQ(view.CentreLat(), -40.0);
    // Clamped to a pole the flat view cannot project: the change is refused.
    view.SetCentre(0.0, -95.0);
    EXPECT_EQ(view.CentreLon(), -180.0);
    EXPECT_EQ(view.CentreLat(), -40.0);

    // Reversed bounds stay reversed, and the lower bound is tested first.
    view.SetWorldBounds(RectD{10.0, 20.0, 5.0, 15.0});
    EXPECT_EQ(view.WorldBounds(), (RectD{10.0, 20.0, 5.0, 15.0}));
    view.SetCentre(7.0, 17.0);
    EXPECT_EQ(view.CentreLon(), 10.0);
    EXPECT_EQ(view.CentreLat(), 20.0);
    EXPECT_EQ(view.CentreX(), 1000000);
    EXPECT_EQ(view.CentreY(), 2000000);

    view.SetWorldBounds(RectD{7.0, 43.0, 8.0, 44.0});
    view.SetCentre(7.0, 44.0);
    view.MoveCentre(-0.5, 0.25);  // moves by minus the difference
    EXPECT_DOUBLE_EQ(view.CentreLon(), 7.5);
    EXPECT_DOUBLE_EQ(view.CentreLat(), 43.75);
}

TEST(ViewTransformTest, ScreenSizeAndRect) {
    ViewTransform2D view;  // no coordinate system: setters only store
    view.SetScreenSize(101, 75);
    EXPECT_EQ(view.ScreenCentreX(), 50);
    EXPECT_EQ(view.ScreenCentreY(), 37);
    Rect r;
    view.GetScreenRect(r);
    EXPECT_EQ(r, (Rect{0, 0, 101, 75}));
    view.SetOption(7);
    EXPECT_EQ(view.GetOption(), 7);
    EXPECT_EQ(view.GetTilt(), 0);
    view.SetRotation(90);
    EXPECT_NEAR(view.RotationSin(), 1.0, 1e-12);
    EXPECT_NEAR(view.RotationCos(), 0.0, 1e-12);
}

TEST_F(ViewTransform2DTest, TransformGeometryProjectsEveryPoint) {
    Place(320, 240, 7.42, 43.73, 200, 45);
    const int32_t cx = view.CentreX(), cy = view.CentreY();

    EmptyGeometry empty;
    view.TransformGeometry(empty);
    EXPECT_EQ(empty.PointCount(), 0);

    PolylineGeometry line;
    const int32_t pts[][2] = {{cx, cy}, {cx + 300, cy - 100}, {cx - 50, cy + 700}};
    for (const auto& p : pts) line.AppendPoint(p[0], p[1]);
    PointGeometry point(cx + 10, cy + 20);
    SegmentGeometry segment(cx, cy, cx - 400, cy - 400);
    view.TransformGeometry(line);
    view.TransformGeometry(point);
    view.TransformGeometry(segment);

    for (int32_t i = 0; i < 3; ++i) {
        int32_t sx = 0, sy = 0;
        view.WorldToScreen(pts[i][0], pts[i][1], sx, sy);
        EXPECT_EQ(line.X(i), sx);
        EXPECT_EQ(line.Y(i), sy);
    }
    int32_t sx = 0, sy = 0;
    view.WorldToScreen(cx + 10, cy + 20, sx, sy);
    EXPECT_EQ(point.X(0), sx);
    EXPECT_EQ(point.Y(0), sy);
    view.WorldToScreen(cx - 400, cy - 400, sx, sy);
    EXPECT_EQ(segment.X(1), sx);
    EXPECT_EQ(segment.Y(1), sy);
}

TEST_F(ViewTransform2DTest, ShiftCentreVerticallyMovesTheCentrePointDown) {
    for (int32_t rotation : {0, 90, 213}) {
        Place(320, 240, 7.42, 43.73, 100, rotation);
        const int32_t x = view.CentreX(), y = view.CentreY();
        view.ShiftCentreVertically(0.25f);
        int32_t sx = 0, sy = 0;
        view.WorldToScreen(x, y, sx, sy);
        EXPECT_NEAR(sx, 160, 2) << rotation;
        EXPECT_NEAR(sy, 180, 2) << rotation;
    }
}

}  // namespace
