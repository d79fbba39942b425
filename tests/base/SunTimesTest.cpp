#include <gtest/gtest.h>

#include "base/SunTimes.h"

namespace {

struct Place {
    const char* name;
    int day, month, year;
    double longitude, latitude;
    double sunrise, sunset;  // hours of Universal Time
    double tolerance;        // hours
};

constexpr double kMinute = 1.0 / 60.0;

TEST(SunTimesTest, KnownPlacesAndDates) {
    const Place places[] = {
        // Published almanac times, turned into Universal Time. The routine is
        // good to a few minutes.
        {"London, 21 June 2011 (04:42 and 21:20 BST)", 21, 6, 2011, -0.13, 51.51, 3 + 42 * kMinute,
         20 + 20 * kMinute, 3 * kMinute},
        {"London, 1 January 2025 (08:07 and 16:01 GMT)", 1, 1, 2025, -0.13, 51.51, 8 + 7 * kMinute,
         16 + 1 * kMinute, 3 * kMinute},
        // Sunrise falls on the previous day in Universal Time.
        {"Sydney, 1 July 2025 (07:02 and 16:57 AEST)", 1, 7, 2025, 151.21, -33.87, 21 + 2 * kMinute,
         6 + 57 * kMinute, 3 * kMinute},
        {"Warsaw, 21 June 2025", 21, 6, 2025, 21.01, 52.23, 2.2, 19.0, 0.1},
        // Sunset falls after midnight in Universal Time.
        {"40 N 120 W, 21 June 2025", 21, 6, 2025, -120.0, 40.0, 12.6, 3.5, 0.1},
    };
    for (const auto& p : places) {
        EXPECT_NEAR(ComputeSunriseSunset(p.day, p.month, p.year, p.longitude, p.latitude,
                                         kOfficialZenith, 1),
                    p.sunrise, p.tolerance)
            << p.name;
        EXPECT_NEAR(ComputeSunriseSunset(p.day, p.month, p.year, p.longitude, p.latitude,
                                         kOfficialZenith, 0),
                    p.sunset, p.tolerance)
            << p.name;
    }
}

TEST(SunTimesTest, PolarDayAndNight) {
    struct Case {
        const char* name;
        int day, month;
        double latitude;
        double sunrise, sunset;
    };
    const Case cases[] = {
        {"polar night in the north", 21, 12, 80.0, kSunNeverUp, kSunAlwaysUp},
        {"polar day in the north", 21, 6, 80.0, kSunAlwaysUp, kSunNeverUp},
        {"polar day in the south", 21, 12, -80.0, kSunAlwaysUp, kSunNeverUp},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComputeSunriseSunset(c.day, c.month, 2025, 15.0, c.latitude, kOfficialZenith, 1),
                  c.sunrise)
            << c.name;
        EXPECT_EQ(ComputeSunriseSunset(c.day, c.month, 2025, 15.0, c.latitude, kOfficialZenith, 0),
                  c.sunset)
            << c.name;
    }
}

TEST(SunTimesTest, ResultStaysWithinTheDay) {
    for (int month = 1; month <= 12; ++month) {
        for (double longitude = -180; longitude <= 180; longitude += 45) {
            for (int rising = 0; rising <= 1; ++rising) {
                const double hour =
                    ComputeSunriseSunset(15, month, 2024, longitude, 45.0, kOfficialZenith, rising);
                EXPECT_GE(hour, 0.0);
                EXPECT_LT(hour, 24.0);
            }
        }
    }
}

TEST(SunTimesTest, HoursMinutesConversions) {
    struct Case {
        double decimal;
        HoursMinutes hm;
    };
    const Case toHm[] = {{7.5, {7, 30}}, {-1.5, {-2, 30}}, {0.0, {0, 0}}, {23.99, {23, 59}}};
    for (const auto& c : toHm) {
        const HoursMinutes hm = DecimalToHoursMinutes(c.decimal);
        EXPECT_EQ(hm.hours, c.hm.hours) << c.decimal;
        EXPECT_EQ(hm.minutes, c.hm.minutes) << c.decimal;
    }
    EXPECT_DOUBLE_EQ(HoursMinutesToDecimal({7, 30}), 7.5);
    EXPECT_DOUBLE_EQ(HoursMinutesToDecimal({0, 45}), 0.75);
}

}  // namespace
