#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

using platform::SystemTime;

TEST(Clock, CalendarConversionRefusesImpossibleFields) {
    struct Case {
        SystemTime t;
        bool valid;
    };
    const Case cases[] = {
        {{2024, 2, 0, 29, 23, 59, 59, 999}, true},  // leap day
        {{2023, 2, 0, 29, 0, 0, 0, 0}, false},      // no leap day
        {{2000, 2, 0, 29, 0, 0, 0, 0}, true},       // divisible by 400
        {{1900, 2, 0, 29, 0, 0, 0, 0}, false},      // divisible by 100
        {{2013, 2, 0, 31, 0, 0, 0, 0}, false},      // 31 February
        {{2013, 13, 0, 1, 0, 0, 0, 0}, false},      // month 13
        {{2013, 1, 0, 1, 24, 0, 0, 0}, false},      // hour 24
        {{2013, 1, 0, 1, 0, 60, 0, 0}, false},      // minute 60
        {{2013, 1, 0, 1, 0, 0, 0, 1000}, false},    // 1000 ms
    };
    for (const Case& c : cases) {
        int64_t ms = 0;
        EXPECT_EQ(platform::SystemTimeToUnixMs(c.t, ms), c.valid)
            << c.t.year << "-" << c.t.month << "-" << c.t.day << " " << c.t.hour;
        if (c.valid) {
            SystemTime back = platform::UnixMsToSystemTime(ms);
            EXPECT_EQ(back.year, c.t.year);
            EXPECT_EQ(back.month, c.t.month);
            EXPECT_EQ(back.day, c.t.day);
            EXPECT_EQ(back.hour, c.t.hour);
            EXPECT_EQ(back.milliseconds, c.t.milliseconds);
        }
    }
}

TEST(Clock, KnownInstantsAndWeekdays) {
    int64_t ms = 0;
    ASSERT_TRUE(platform::SystemTimeToUnixMs({2013, 1, 0, 1, 0, 0, 0, 0}, ms));
    EXPECT_EQ(ms, 1356998400000);
    EXPECT_EQ(platform::UnixMsToSystemTime(ms).dayOfWeek, 2);  // a Tuesday
    SystemTime before = platform::UnixMsToSystemTime(-1);      // just before 1970
    EXPECT_EQ(before.year, 1969);
    EXPECT_EQ(before.month, 12);
    EXPECT_EQ(before.day, 31);
    EXPECT_EQ(before.milliseconds, 999);
}

TEST(Clock, SettingTheTimeMovesOnlyTheProgramOffset) {
    platform::ManualClock clock(5, 1356998400000);  // host at 2013-01-01
    platform::ScopedClock scoped(clock);
    ASSERT_TRUE(platform::SetSystemTimeUtc({2013, 1, 0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(platform::GetTimeOffsetMs(), 86400000);
    EXPECT_EQ(clock.UtcMs(), 1356998400000);  // the host clock is untouched
    clock.Advance(1000);
    SystemTime now = platform::GetSystemTimeUtc();
    EXPECT_EQ(now.day, 2);
    EXPECT_EQ(now.second, 1);
    EXPECT_FALSE(platform::SetSystemTimeUtc({2013, 2, 0, 30, 0, 0, 0, 0}));
    EXPECT_EQ(platform::GetTimeOffsetMs(), 86400000);
    platform::SetTimeOffsetMs(0);
}

TEST(Clock, TickCountFollowsTheInstalledClockAndWraps) {
    platform::ManualClock clock(0xFFFFFFFEu);
    {
        platform::ScopedClock scoped(clock);
        EXPECT_EQ(GetTickCountMs(), 0xFFFFFFFEu);
        clock.Sleep(5);
        EXPECT_EQ(GetTickCountMs(), 3u);
        EXPECT_EQ(clock.SleptMs(), 5u);
    }
    // Back on the host clock: time moves forward across a real sleep.
    uint32_t a = GetTickCountMs();
    platform::SystemClock().Sleep(3);
    EXPECT_GE(uint32_t(GetTickCountMs() - a), 3u);
}

}  // namespace
