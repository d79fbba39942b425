// The GPS information page's texts: degrees with their hemispheres, the
// thresholds of the distance and duration texts, the zone table's walk and
// captions, and sun times carried over midnight into local time.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/GpsInfoTexts.h"

namespace {

TEST(GpsInfoTextsTest, PositionsInDegreesMinutesAndSeconds) {
    const struct {
        const char* name;
        bool longitude;
        int32_t millionths;
        const char* text;
    } cases[] = {
        {"longitude 0 counts as west", true, 0, "W 0\u00B00'0''"},
        {"latitude 0 counts as south", false, 0, "S 0\u00B00'0''"},
        {"one millionth is east", true, 1, "E 0\u00B00'0''"},
        {"half a degree south", false, -500000, "S 0\u00B030'0''"},
        {"west of Greenwich", true, -3708500, "W 3\u00B042'30''"},
        {"north", false, 48117300, "N 48\u00B07'2''"},
        {"east", true, 11516800, "E 11\u00B031'0''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.longitude ? LongitudeText(c.millionths) : LatitudeText(c.millionths));
    }
}

TEST(GpsInfoTextsTest, DistanceAndDurationTextsChangeFormAtTheirThresholds) {
    const struct {
        int32_t metres;
        const char* text;
    } distances[] = {
        {0, "0 m"},         {1000, "1000 m"}, {1001, "1 km 1 m"}, {1500, "1 km 500 m"},
        {2000, "2 km 0 m"}, {2001, "2,0 km"}, {2050, "2,0 km"},   {12345, "12,3 km"},
    };
    for (const auto& c : distances) EXPECT_EQ(c.text, DistanceText(c.metres)) << c.metres;
    const struct {
        int32_t seconds;
        const char* text;
    } durations[] = {
        {0, "0 s"},
        {59, "59 s"},
        {60, "1 min 0 s"},
        {3599, "59 min 59 s"},
        {3600, "1 h 0 min 0 s"},
        {86399, "23 h 59 min 59 s"},
        {86400, "1 d 0 h 0 min 0 s"},
        {90000, "1 d 1 h 0 min 0 s"},
    };
    for (const auto& c : durations) EXPECT_EQ(c.text, DurationText(c.seconds)) << c.seconds;
}

TEST(GpsInfoTextsTest, TheZoneWalkStartsFromTheStoredOffsetAndWrapsAfterTheLastRow) {
    EXPECT_EQ(22, ZoneRowOf(5, 30));
    EXPECT_EQ(8, ZoneRowOf(-4, 30));
    EXPECT_EQ(14, ZoneRowOf(5, 45)) << "an unknown offset starts at UTC";
    EXPECT_EQ(14, ZoneRowOf(-13, 0));
    EXPECT_EQ(0, NextZoneRow(32));
    EXPECT_EQ(23, NextZoneRow(22));
    EXPECT_EQ((ZoneOffset{-12, 0}).hours, kZoneOffsets[size_t(NextZoneRow(32))].hours);
    // Every row can be found back from its own offset.
    for (int32_t row = 0; row < int32_t(kZoneOffsets.size()); ++row) {
        EXPECT_EQ(row,
                  ZoneRowOf(kZoneOffsets[size_t(row)].hours, kZoneOffsets[size_t(row)].minutes));
    }
    EXPECT_EQ("Zone +05:30", ZoneText("Zone", 22));
    EXPECT_EQ("Zone -04:30", ZoneText("Zone", 8));
    EXPECT_EQ("Zone 00:00", ZoneText("Zone", 14));
    EXPECT_EQ("Zone -12:00", ZoneText("Zone", 0));
    EXPECT_EQ("Zone +13:00", ZoneText("Zone", 32));
}

TEST(GpsInfoTextsTest, SunTimesMoveIntoTheZoneAcrossMinutesAndMidnight) {
    const double m50 = 50.5 / 60;  // clear of a truncation at :50
    const struct {
        const char* name;
        double utc;
        ZoneOffset zone;
        bool summer;
        ClockTime local;
    } cases[] = {
        {"past midnight with summer time", 23 + m50, {1, 0}, true, {1, 50}},
        {"half-hour zone carries into the next hour", 6 + m50, {5, 30}, false, {12, 20}},
        {"negative half-hour zone borrows an hour", 6 + 10.5 / 60, {-4, 30}, false, {1, 40}},
        {"back over midnight", 2 + m50, {-5, 0}, false, {21, 50}},
        {"UTC", 12.25, {0, 0}, false, {12, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.local, SunTimeToLocal(c.utc, c.zone, c.summer));
    }
    EXPECT_EQ("01:50", ClockText({1, 50}));
    EXPECT_EQ("24:00", ClockText({24, 0}));
}

TEST(GpsInfoTextsTest, DayAndNightSpansRunForwardOverMidnight) {
    const struct {
        ClockTime from;
        ClockTime to;
        ClockTime span;
    } cases[] = {
        {{6, 10}, {20, 40}, {14, 30}}, {{20, 40}, {6, 10}, {9, 30}}, {{6, 50}, {18, 10}, {11, 20}},
        {{18, 10}, {6, 50}, {12, 40}}, {{7, 0}, {7, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.span, SpanBetween(c.from, c.to))
            << ClockText(c.from) << " to " << ClockText(c.to);
    }
}

}  // namespace
