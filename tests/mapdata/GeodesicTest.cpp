#include <gtest/gtest.h>

#include <cmath>

#include "mapdata/Geodesic.h"

namespace {

constexpr double kRadius = 6378137.0;

double Dms(double d, double m, double s = 0.0) { return d + m / 60.0 + s / 3600.0; }

// Published great-circle distances, turned into angles with the radius each
// source used, then into metres on this program's sphere.
TEST(GeodesicTest, CityPairsMatchPublishedGreatCircleDistances) {
    struct Case {
        const char* name;
        double lon1, lat1, lon2, lat2;
        double angle;      // radians
        double tolerance;  // radians, from the digits published
    } cases[] = {
        // Land's End to John o' Groats: 968.9 km on a 6371 km sphere
        // (movable-type.co.uk, "Calculate distance, bearing and more").
        {"Land's End - John o' Groats", -Dms(5, 42, 53), Dms(50, 3, 59), -Dms(3, 4, 12),
         Dms(58, 38, 38), 968.9 / 6371.0, 0.05 / 6371.0},
        // Nashville BNA to Los Angeles LAX: 2886.444 km on a 6371 km sphere
        // (Rosetta Code, "Haversine formula").
        {"BNA - LAX", -86.67, 36.12, -118.40, 33.94, 2886.444 / 6371.0, 0.001 / 6371.0},
        // Los Angeles LAX to New York JFK: 0.623585 radians (Ed Williams,
        // "Aviation Formulary", worked example).
        {"LAX - JFK", -Dms(118, 24), Dms(33, 57), -Dms(73, 47), Dms(40, 38), 0.623585, 1e-6},
    };
    for (const Case& c : cases) {
        double metres = HaversineDistance(c.lon1, c.lat1, c.lon2, c.lat2);
        EXPECT_NEAR(metres, c.angle * kRadius, c.tolerance * kRadius) << c.name;
        EXPECT_EQ(HaversineDistance(c.lon2, c.lat2, c.lon1, c.lat1), metres) << c.name;
    }
}

TEST(GeodesicTest, DistancesAlongTheGrid) {
    EXPECT_EQ(HaversineDistance(7.42, 43.73, 7.42, 43.73), 0.0);
    // One degree on the equator: 6378137 * 0.017453293005625408.
    EXPECT_NEAR(HaversineDistance(0, 0, 1, 0), 111319.49, 0.005);
    EXPECT_NEAR(HaversineDistance(0, 0, 0, 1), 111319.49, 0.005);
    // 0.1 degree of longitude at 52 degrees north.
    EXPECT_NEAR(HaversineDistance(13.0, 52.0, 13.1, 52.0), 6853.5, 0.1);
    // Pole to equator: a quarter of the circumference.
    EXPECT_NEAR(HaversineDistance(0, 0, 0, 90), M_PI / 2 * kRadius, 1.0);
    // The scale factor is the float pi over 180, a hair above pi / 180: it
    // shows after a hundred degrees.
    EXPECT_GT(HaversineDistance(0, 0, 100, 0), 100 * M_PI / 180 * kRadius + 0.2);
}

TEST(GeodesicTest, AntipodesGiveHalfTheCircumferenceNotNaN) {
    // Web Mercator's half-extent is pi times this radius: 20037508.34 m.
    struct Case {
        double lon1, lat1, lon2, lat2;
    } cases[] = {
        {0, 0, 180, 0},
        {-90, 0, 90, 0},
        {10, 45, -170, -45},
        {0, 90, 0, -90},
        {33.3, -12.7, -146.7, 12.7},
    };
    for (const Case& c : cases) {
        double metres = HaversineDistance(c.lon1, c.lat1, c.lon2, c.lat2);
        EXPECT_FALSE(std::isnan(metres));
        EXPECT_NEAR(metres, 20037508.34, 2.0) << c.lon1 << "," << c.lat1;
    }
}

}  // namespace
