// The corridor along the route measures in degrees: the route's metres
// must become degrees that reach as far along the route whichever way it
// runs.
#include <gtest/gtest.h>

#include <cmath>

#include "search/CorridorLength.h"

namespace {

TEST(CorridorLength, MetresBecomeDegreesThatCoverTheRouteInEveryDirection) {
    // A degree of latitude is 111320 m; at 60 degrees a degree of longitude
    // is half that, so 55660 m east-west take a whole degree.
    const struct {
        double metres;
        double latitude;
        double degrees;
    } cases[] = {
        {111320.0, 0.0, 1.0},
        {55660.0, 60.0, 1.0},
        {300000.0, 43.73, 300000.0 / (111320.0 * std::cos(43.73 * M_PI / 180.0))},
        {0.0, 43.73, 0.0},
        {1113.2, 90.0, 1.0},  // the pole: held at a hundredth of the equator's degree
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latitude);
        EXPECT_NEAR(CorridorLengthDegrees(c.metres, c.latitude), c.degrees, 1e-9);
    }
    // The length handed over before was the metres themselves: a 300 km
    // route read as 300000 degrees.
    EXPECT_LT(CorridorLengthDegrees(300000.0, 43.73), 4.0);
}

}  // namespace
