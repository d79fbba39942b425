#include <gtest/gtest.h>

#include <cmath>

#include "maprender/OffsetPoint.h"

namespace {

TEST(OffsetPointTest, TinyDistancesKeepTheStartPoint) {
    for (double d : {0.0, 0.005, 0.00999, -5.0}) {
        double x = 0, y = 0;
        EXPECT_NE(OffsetPoint(7.42, 43.73, 45.0, d, &x, &y), 0) << d;
        EXPECT_EQ(x, 7.42);
        EXPECT_EQ(y, 43.73);
    }
    double x = 0, y = 0;
    EXPECT_EQ(OffsetPoint(7.42, 43.73, 45.0, 0.01, &x, &y), 0);
    EXPECT_NE(x, 7.42);
}

TEST(OffsetPointTest, MovesAlongTheCompassDirections) {
    // 111319.5 m is one degree of latitude, and one degree of longitude scaled
    // by the cosine of the start latitude.
    const double lat = 52.0;
    const double c = std::cos(lat * 0.017453293005625408);
    struct Case {
        double angle, dx, dy;
    } cases[] = {
        {0.0, 1.0 / c, 0.0}, {90.0, 0.0, 1.0},   {180.0, -1.0 / c, 0.0},
        {270.0, 0.0, -1.0},  {-90.0, 0.0, -1.0}, {360.0, 1.0 / c, 0.0},
    };
    for (const Case& k : cases) {
        double x = 0, y = 0;
        OffsetPoint(10.0, lat, k.angle, 111319.5, &x, &y);
        EXPECT_NEAR(x - 10.0, k.dx, 1e-6) << k.angle;
        EXPECT_NEAR(y - lat, k.dy, 1e-6) << k.angle;
    }

    // North-east at 45 degrees: equal metres on both axes.
    double x = 0, y = 0;
    OffsetPoint(0.0, 0.0, 45.0, 1000.0, &x, &y);
    EXPECT_NEAR(x, y, 1e-9);
    EXPECT_NEAR(y, 1000.0 * std::sqrt(0.5) / 111319.5, 1e-9);
}

}  // namespace
