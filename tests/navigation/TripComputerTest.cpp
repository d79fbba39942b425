/*
 * Feeds made-up GPS fixes to a trip computer and checks the distance, driving time, speeds and
 * altitude change it derives, and what it keeps in the settings. The fixture turns seconds and
 * metres driven north into samples with a millisecond tick, so each test reads as a short drive
 * along one meridian. Totals build up from fix to fix, which makes the order and spacing of the
 * calls part of each test. The tests on saved trips build further trip computers over the same
 * settings store, which stands in for a later run of the program.
 */
#include "navigation/TripComputer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapdata/Geodesic.h"
#include "support/TempDeviceRoot.h"

namespace {

// Positions are whole millionths of a degree, so these are 7.42 E and 43.73 N.
constexpr int32_t kLon = 7420000, kLat = 43730000;

// Millionths of a degree of latitude covering `metres` northwards.
int32_t North(double metres) {
    // One millionth of a degree is about 0.11 m here, so rounding to a whole unit moves a position
    // by less than 0.06 m, well inside the tolerances used below.
    const double perMillionth = HaversineDistance(kLon * 1e-6, kLat * 1e-6, kLon * 1e-6,
                                                  (kLat + 1000) * 1e-6) / 1000;
    return static_cast<int32_t>(std::lround(metres / perMillionth));
}

class TripComputerTest : public ::testing::Test {
protected:
    // A fix `metres` north of the start at second `s`.
    void At(double s, double metres, int32_t speed, int32_t altitude = 100, int32_t fix = 2) {
        TripComputer::Sample sample;
        sample.longitude = kLon;
        sample.latitude = kLat + North(metres);
        sample.speedKmh = speed;
        sample.altitudeM = altitude;
        sample.fixState = fix;
        // Second 0 becomes tick 1000 and second 4 becomes tick 5000.
        trip.Accept(sample, 1000 + static_cast<uint32_t>(s * 1000));
    }

    // The order matters: the trip computer holds on to the settings and saves into them when
    // destroyed, so it is declared last and goes first.
    TempDeviceRoot root_;
    SettingsStore settings_{"\\trovika.opt", "\\default.opt"};
    TripComputer trip{settings_, nullptr};
};

TEST_F(TripComputerTest, DistanceAndSpeedFollowTheGpsRules) {
    struct Step {
        double second, metres;
        int32_t speed;
        float distance, time;  // totals after the step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        float maximum;
    };
    // 56 m in 4 s is 56 / 4 x 3.6 = 50.4 km/h, close enough to 50 to count as measured. Where the
    // GPS speed wins, 4 s at 50 km/h add 55.6 m instead of the 60 or 80 m between the fixes. In
    // the standing case the rejected jump still moves the reference point: the next 5 m are
    // counted from 25 to 30.
    const Case cases[] = {
        {"every second, counted every fourth",
         {{0, 0, 50, 0, 0}, {1, 14, 50, 0, 0}, {3, 42, 50, 0, 0}, {4, 56, 50, 56, 4},
          {6, 83, 50, 56, 4}, {8, 111, 50, 111, 8}},
         50.4f},
        {"56 m in 4 s at 50 km/h (50.4 km/h): within 3 km/h, taken",
         {{0, 0, 50, 0, 0}, {4, 56, 50, 56, 4}}, 50.4f},
        {"60 m in 4 s at 50 km/h (54 km/h): the GPS speed is trusted",
         {{0, 0, 50, 0, 0}, {4, 60, 50, 55.6f, 4}}, 50},
        {"80 m in 4 s at 50 km/h: the GPS speed is trusted",
         {{0, 0, 50, 0, 0}, {4, 80, 50, 55.6f, 4}}, 50},
        {"standing: a 25 m jump adds nothing, 5 m counts",
         {{0, 0, 0, 0, 0}, {4, 25, 0, 0, 0}, {8, 30, 0, 5, 4}}, 4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again at tick 1000, so the reset has to drop the last fix as well as
        // the totals.
        trip.Reset();
        for (const Step& s : c.steps) {
            At(s.second, s.metres, s.speed);
            EXPECT_NEAR(trip.Distance(), s.distance, 0.2f) << "at " << s.second;
            EXPECT_NEAR(trip.DrivingTime(), s.time, 1e-3f) << "at " << s.second;
        }
        EXPECT_NEAR(trip.MaximumSpeed(), c.maximum, 0.2f);
    }
}

TEST_F(TripComputerTest, MaximumSpeedIsAtLeastTheAverageWhileMoving) {
    // A saved trip whose average (100 km/h) lies above its saved maximum.
    settings_.SetInt(SettingSection::TripComputer, SettingKey::Dist1, 1000);
    settings_.SetInt(SettingSection::TripComputer, SettingKey::Time1, 36);
    settings_.SetInt(SettingSection::TripComputer, SettingKey::SpeedMax1, 10);
    // Built after the values are stored, because a trip computer loads its saved trip on
    // construction: 1000 m in 36 s is 100 km/h.
    TripComputer loaded(settings_, nullptr);
    EXPECT_NEAR(loaded.AverageSpeed(), 100, 1e-3f);
    TripComputer::Sample sample;
    sample.longitude = kLon;
    sample.latitude = kLat;
    sample.speedKmh = 20;
    loaded.Accept(sample, 1000);
    sample.latitude += North(20);  // 18 km/h
    loaded.Accept(sample, 5000);
    EXPECT_NEAR(loaded.MaximumSpeed(), loaded.AverageSpeed(), 1e-3f);
    // The trip is now 1020 m in 40 s, an average of 91.8 km/h, which lifts the maximum far above
    // both the saved 10 and the 18 km/h just driven.
    EXPECT_GT(loaded.MaximumSpeed(), 90);
}

TEST_F(TripComputerTest, AltitudeChangeCountsFromTheFirstFix) {
    EXPECT_EQ(trip.GetAltitudeChange(), 0);
    At(0, 0, 30, 120);
    At(4, 30, 30, 120, 0);  // no fix: altitude not taken
    EXPECT_EQ(trip.GetAltitudeChange(), 0);
    At(8, 60, 30, 120);
    At(12, 90, 30, 95);
    EXPECT_EQ(trip.GetAltitudeChange(), -25);
}

TEST_F(TripComputerTest, PausingForgetsTheWayDrivenMeanwhile) {
    At(0, 0, 50);
    At(4, 56, 50);
    trip.SetPaused(true);
    At(8, 500, 50);
    trip.SetPaused(false);
    At(12, 1000, 50);  // the first position after the pause: nothing to measure from
    At(16, 1056, 50);
    // Two stretches of 56 m count; the way from 56 m to 1000 m, driven around the pause, does not.
    EXPECT_NEAR(trip.Distance(), 112, 0.3f);
    trip.SetPaused(true);
    trip.Reset();
    // A reset clears the totals but leaves the pause in force.
    EXPECT_TRUE(trip.Paused());
    EXPECT_EQ(trip.Distance(), 0);
}

TEST_F(TripComputerTest, TheTripIsSavedEveryThirtySecondsAndAtShutdown) {
    const auto saved = [&] {
        return settings_.GetInt(SettingSection::TripComputer, SettingKey::Dist1);
    };
    At(0, 0, 50);
    for (int s = 4; s <= 28; s += 4) At(s, s * 14.0, 50);
    EXPECT_EQ(saved(), 0);  // 28 s driven
    At(32, 32 * 14.0, 50);
    // Distances are stored as whole metres, so the fraction is cut off.
    EXPECT_EQ(saved(), static_cast<int32_t>(trip.Distance()));
    At(36, 36 * 14.0, 50);
    {
        TripComputer other(settings_, nullptr);  // a later run reads what was saved
        // The fix at 36 s came after the save, so this run starts from the total at 32 s.
        EXPECT_EQ(other.Distance(), static_cast<float>(saved()));
    }
    // A run that ends in order saves what it drove since.
    auto run = std::make_unique<TripComputer>(settings_, nullptr);
    TripComputer::Sample sample;
    sample.longitude = kLon;
    sample.latitude = kLat;
    sample.speedKmh = 50;
    run->Accept(sample, 1000);
    sample.latitude += North(56);
    run->Accept(sample, 5000);
    const float before = run->Distance();
    // Only 4 s were driven in this run, too little for the thirty-second save, so the destructor
    // has to store the total.
    run.reset();
    TripComputer next(settings_, nullptr);
    EXPECT_EQ(next.Distance(), static_cast<float>(static_cast<int32_t>(before)));
    EXPECT_NEAR(next.AverageSpeed(), next.Distance() / next.DrivingTime() * 3.6f, 1e-3f);
}

}  // namespace
