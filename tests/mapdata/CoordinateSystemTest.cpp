/*
 * Checks the conversion between degrees and whole map units, the bounds of the globe in both, and
 * ground distances in whole metres. UnitCoordinateSystem is built with its units per degree, here
 * 100000 or 1000000. DistanceUnits converts its points to degrees, measures them and truncates the
 * result, going through virtual operations, which two small subclasses replace to prove it.
 * DistancesTo must give the same numbers when one end stays fixed.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "mapdata/CoordinateSystem.h"

namespace {

// The half is added for negative values too, so a negative whole number of units comes back one
// nearer zero. Turning units into degrees and back is therefore not exact: -742459 becomes
// -7.42459 and then -742458.
TEST(CoordinateSystemTest, DegreesBecomeUnitsByAddingAHalfAndTruncating) {
    struct Case {
        int32_t scale;
        double degrees;
        int32_t units;
    } cases[] = {
        {100000, 21.01158, 2101158}, {100000, -21.01158, -2101157},  // -2101158 + 0.5 truncates
                                                                     // toward zero
        {100000, -0.000014, 0},                                      // -1.4 + 0.5
        {100000, -0.000016, -1},                                     // -1.6 + 0.5
        {100000, 0.000014, 1},       {100000, 0.000015, 2},          // half up
        {100000, 7.4246, 742460},    {100000, -7.4246, -742459},    {100000, 180.0, 18000000},
        {100000, -180.0, -17999999}, {1000000, 43.7384, 43738400},  {1000000, -0.0000014, 0},
        {1000000, -0.0000016, -1},
    };
    for (const Case& c : cases) {
        UnitCoordinateSystem cs(c.scale);
        EXPECT_EQ(cs.ToUnits(c.degrees), c.units) << c.degrees << " at " << c.scale;
    }
}

// Exact comparison works because dividing two exactly held integers gives the double nearest to
// the true quotient, which is also what the decimal literal becomes.
TEST(CoordinateSystemTest, UnitsBecomeDegreesByDivision) {
    EXPECT_EQ(UnitCoordinateSystem(1000000).ToDegrees(-1), -0.000001);
    EXPECT_EQ(UnitCoordinateSystem(100000).ToDegrees(2101158), 21.01158);
    EXPECT_EQ(UnitCoordinateSystem(100000).ToDegrees(-742459), -7.42459);
    EXPECT_EQ(UnitCoordinateSystem(100000).GetUnitsPerDegree(), 100000);
}

TEST(CoordinateSystemTest, BoundsCoverTheGlobe) {
    UnitCoordinateSystem gps(1000000);
    // The bounds are 180 and 90 times the scale. At 1000000 that is 180000000, well inside 32
    // bits.
    EXPECT_EQ(gps.GetBounds(), (Rect{-180000000, -90000000, 180000000, 90000000}));
    EXPECT_EQ(UnitCoordinateSystem(100000).GetBounds(),
              (Rect{-18000000, -9000000, 18000000, 9000000}));
    EXPECT_EQ(gps.GetBoundsDegrees(), (RectD{-180.0, -90.0, 180.0, 90.0}));
    EXPECT_EQ(gps.CreateLayer("b2"), nullptr);
    EXPECT_EQ(gps.CreateNamedLayer("poi"), nullptr);
}

TEST(CoordinateSystemTest, DistanceUnitsTruncatesGroundMetres) {
    UnitCoordinateSystem cs(100000);
    EXPECT_EQ(cs.DistanceUnits(742460, 4373840, 742460, 4373840), 0);
    // One degree of longitude on the equator: 111319.49 m.
    EXPECT_EQ(cs.DistanceUnits(0, 0, 100000, 0), 111319);
    // Swapping the ends gives the same distance, so a westward step does not come out negative.
    EXPECT_EQ(cs.DistanceUnits(100000, 0, 0, 0), 111319);
    EXPECT_EQ(UnitCoordinateSystem(1000000).DistanceUnits(0, 0, 1000000, 0), 111319);
    EXPECT_NEAR(cs.DistanceDegrees(0, 0, 1, 0), 111319.49, 0.01);
}

// The shared distance goes through the virtual operations, so a subclass that
// measures differently changes DistanceUnits too.
class FixedDistanceSystem : public UnitCoordinateSystem {
public:
    explicit FixedDistanceSystem(double metres) : UnitCoordinateSystem(100000), metres_(metres) {}
    double DistanceDegrees(double, double, double, double) const override { return metres_; }

private:
    double metres_;
};

// Reads 50000 units as one degree while the scale passed to the base stays 100000. A distance that
// used the base conversion would come out at about half the expected 111319.
class HalfScaleSystem : public UnitCoordinateSystem {
public:
    HalfScaleSystem() : UnitCoordinateSystem(100000) {}
    double ToDegrees(int32_t units) const override { return units / 50000.0; }
};

TEST(CoordinateSystemTest, DistanceUnitsUsesTheSubclassOperations) {
    EXPECT_EQ(FixedDistanceSystem(12.9).DistanceUnits(0, 0, 5, 5), 12);
    // The cut is toward zero and not downward: -3.7 gives -3, as 12.9 gives 12.
    EXPECT_EQ(FixedDistanceSystem(-3.7).DistanceUnits(0, 0, 5, 5), -3);
    EXPECT_EQ(HalfScaleSystem().DistanceUnits(0, 0, 50000, 0), 111319);
}

// A plain cast of a double outside the int32_t range is undefined in C++, so TruncateToInt32
// answers the smallest integer for those values and for NaN.
TEST(CoordinateSystemTest, TruncationOutsideTheIntegerRangeIsDefined) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(TruncateToInt32(2147483647.9), 2147483647);
    // This one is still in range, since dropping the fraction leaves exactly the minimum.
    // 2147483648.0 below is the first whole value too large.
    EXPECT_EQ(TruncateToInt32(-2147483648.9), kMin);
    EXPECT_EQ(TruncateToInt32(2147483648.0), kMin);
    EXPECT_EQ(TruncateToInt32(std::numeric_limits<double>::quiet_NaN()), kMin);
    EXPECT_EQ(UnitCoordinateSystem(1000000).ToUnits(1e10), kMin);
}

// Distances to one fixed point agree with DistanceUnits to the last metre
// everywhere: near the point, across the date line, at the poles, at the
// antipodes, and for units outside the globe.
TEST(CoordinateSystemTest, DistancesToAPointAreDistanceUnitsExactly) {
    const UnitCoordinateSystem cs(100000);
    // The points below are chosen against these: -17258000, -4373000 is the antipode of the first,
    // 17999999 lies two units from -17999999 across the date line, and 9000000 is a pole, where
    // longitude no longer matters.
    const std::pair<int32_t, int32_t> fixed[] = {
        {742000, 4373000}, {-17999999, 0}, {0, 9000000}, {0, -9000000}, {1, 1}};
    const std::pair<int32_t, int32_t> points[] = {
        {742001, 4373000},     {742000, 4373013}, {17999999, 0},         {-17999999, -100},
        {18000000, 0},         {0, -9000000},     {-17258000, -4373000}, {0, 0},
        {INT32_MAX, INT32_MIN}};
    for (const auto& [x1, y1] : fixed) {
        const DistancesTo to(cs, x1, y1);
        for (const auto& [x, y] : points) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            // The moving point goes first and the fixed one second, as in the call it is compared
            // with.
            EXPECT_EQ(to.From(x, y), cs.DistanceUnits(x, y, x1, y1));
        }
    }
}

}  // namespace
