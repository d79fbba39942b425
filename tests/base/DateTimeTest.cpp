/*
 * Checks DateTime in each direction: text to fields and seconds, fields to text, seconds to fields
 * and back, and arithmetic on dates. Durations are DateTime values too, made with FromSeconds, so
 * the same type serves as instant and as length of time. Many cases look at the edges, where a
 * result must turn invalid rather than roll over to a neighbouring date. The last test puts a
 * clock of its own in place to make Now predictable.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/DateTime.h"

namespace {

TEST(DateTimeTest, ParseValidAndInvalidTexts) {
    struct Case {
        const char* pattern;
        const char* text;
        int result;
    };
    // Y takes exactly four digits and the other letters two, which is why "DMY" can split 31122013
    // into 31, 12 and 2013 without separators. Text left over after the pattern is ignored.
    const Case cases[] = {
        {"Y-M-D h:m", "2013-02-28 10:00", 1},
        {"Y-M-D h:m", "2013-02-31 10:00", 0},  // no such day
        {"Y-M-D h:m", "2013-2-3 10:00", 0},    // single digits
        {"Y-M-D h:m", "2012-02-29 23:59", 1},  // leap day
        {"Y-M-D h:m", "2013-02-29 00:00", 0},
        {"Y-M-D h:m", "1900-02-29 00:00", 0},  // a century is no leap year
        {"Y-M-D h:m", "2000-02-29 00:00", 1},  // but every fourth one is
        {"Y-M-D h:m", "2013-13-01 00:00", 0},
        {"Y-M-D h:m", "2013-00-01 00:00", 0},
        {"Y-M-D h:m", "2013-01-00 00:00", 0},
        {"Y-M-D h:m", "2013-01-01 24:00", 0},
        {"Y-M-D h:m", "2013/01/01 10:00", 0},  // separators must match
        {"Y-M-D h:m", "2013-01-01 10:00 and more", 1},
        {"Y-M-D h:m", "2013-01-01 10:0", 0},  // text ends early
        {"Y-M-D h:m", "", 0},
        {"DMY", "31122013", 1},
        {"Y-M-D h:m:s", "1600-12-31 23:59:59", 0},  // before the calendar's start
        {"Y-M-D h:m:s", "1601-01-01 00:00:00", 1},
        {"h:m:s", "10:00:00", 0},  // year and month 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " <- " + c.text);
        DateTime value;
        EXPECT_EQ(value.Parse(c.pattern, c.text), c.result);
        // The value starts out invalid, so a refused text must leave it that way.
        EXPECT_EQ(value.IsValid(), c.result == 1);
    }
}

TEST(DateTimeTest, ParsedFieldsAndSeconds) {
    DateTime value;
    ASSERT_EQ(value.Parse("Y-M-D h:m:s", "2013-11-15 12:34:56"), 1);
    EXPECT_EQ(value.year, 2013);
    EXPECT_EQ(value.month, 11);
    EXPECT_EQ(value.day, 15);
    EXPECT_EQ(value.hour, 12);
    EXPECT_EQ(value.minute, 34);
    EXPECT_EQ(value.second, 56);
    // Seconds since 1970-01-01 with no time zone applied: 16024 days of 86400 plus 45296 for
    // 12:34:56.
    EXPECT_EQ(value.seconds, 1384518896);

    // A failed parse keeps what it read so far.
    DateTime partial;
    EXPECT_EQ(partial.Parse("Y-M-D", "2013-x"), 0);
    EXPECT_EQ(partial.year, 2013);
    // The year and the dash matched; the x stopped the parse before the month was stored.
    EXPECT_EQ(partial.month, 0);
}

TEST(DateTimeTest, FormatNeedsRoomForEveryDigit) {
    DateTime value(2013, 2, 3, 4, 5, 6);
    char buffer[32];
    // The text has 16 characters and needs one more place for the terminating zero, so 17 is the
    // smallest size that works.
    EXPECT_EQ(value.Format("Y-M-D h:m", buffer, 16), 0);
    EXPECT_EQ(value.Format("Y-M-D h:m", buffer, 17), 1);
    EXPECT_STREQ(buffer, "2013-02-03 04:05");
    EXPECT_EQ(value.Format("D.M.Y h:m:s!", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "03.02.2013 04:05:06!");
    EXPECT_EQ(value.Format("s"), "06");

    // A field wider than its digits fails.
    DateTime far(10000, 1, 1, 0, 0, 0);
    // Year 10000 has five digits and Y has room for four.
    EXPECT_EQ(far.Format("Y", buffer, sizeof buffer), 0);
    DateTime odd(2013, 100, 1, 0, 0, 0);  // invalid, fields kept as given
    EXPECT_FALSE(odd.IsValid());
    EXPECT_EQ(odd.month, 100);
    EXPECT_EQ(odd.Format("M", buffer, sizeof buffer), 0);
    // Only the fields the pattern names matter: the same invalid value still formats its year.
    EXPECT_EQ(odd.Format("Y"), "2013");
}

TEST(DateTimeTest, AddMonthsKeepsDayAndTime) {
    // AddMonths counts whole units of this length in the duration, so kMonth - 1 adds no month at
    // all. The day is carried over unchanged, not clamped: 31 January plus one month becomes 31
    // February and is invalid.
    constexpr int64_t kMonth = DateTime::kSecondsPerMonth;
    struct Case {
        DateTime from;
        int64_t duration;
        bool valid;
        int year, month, day;
    };
    const Case cases[] = {
        {DateTime(2013, 11, 15, 12, 0, 0), 2 * kMonth, true, 2014, 1, 15},
        {DateTime(2013, 11, 15, 12, 0, 0), kMonth - 1, true, 2013, 11, 15},
        {DateTime(2013, 12, 1, 0, 0, 0), kMonth, true, 2014, 1, 1},
        {DateTime(2013, 1, 31, 0, 0, 0), kMonth, false, 2013, 2, 31},  // no 31 February
        {DateTime(2013, 12, 31, 0, 0, 0), 14 * kMonth, false, 2015, 2, 31},
        {DateTime(2013, 12, 28, 0, 0, 0), 14 * kMonth, true, 2015, 2, 28},
        {DateTime(2013, 3, 10, 0, 0, 0), -kMonth, true, 2013, 2, 10},
        {DateTime(2013, 1, 10, 0, 0, 0), -kMonth, false, 2013, 0, 10},  // month 0
        {DateTime(2013, 5, 10, 0, 0, 0), 24 * kMonth, true, 2015, 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.Format("Y-M-D") << " + " << c.duration);
        DateTime result = DateTime::AddMonths(c.from, DateTime::FromSeconds(c.duration));
        EXPECT_EQ(result.IsValid(), c.valid);
        // For invalid rows the date in the table only shows where the sum lands; it is not
        // compared.
        if (c.valid) {
            EXPECT_EQ(result.year, c.year);
            EXPECT_EQ(result.month, c.month);
            EXPECT_EQ(result.day, c.day);
            EXPECT_EQ(result.hour, c.from.hour);
        }
    }
}

TEST(DateTimeTest, SecondsAndFieldsAgree) {
    struct Case {
        int64_t seconds;
        int year, month, day, dayOfWeek, hour, minute, second;
    };
    // Days of the week count from Sunday as 0, so 1970-01-01, a Thursday, has 4. The row with -1
    // checks that negative seconds round down to the day before instead of towards zero.
    const Case cases[] = {
        {0, 1970, 1, 1, 4, 0, 0, 0},
        {-1, 1969, 12, 31, 3, 23, 59, 59},
        {951782400, 2000, 2, 29, 2, 0, 0, 0},
        {-11644473600LL, 1601, 1, 1, 1, 0, 0, 0},
        {4102444799LL, 2099, 12, 31, 4, 23, 59, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        DateTime value = DateTime::FromSeconds(c.seconds);
        EXPECT_EQ(value.seconds, c.seconds);
        EXPECT_EQ(value.year, c.year);
        EXPECT_EQ(value.month, c.month);
        EXPECT_EQ(value.day, c.day);
        EXPECT_EQ(value.dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(value.hour, c.hour);
        EXPECT_EQ(value.minute, c.minute);
        EXPECT_EQ(value.second, c.second);
        DateTime back(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(back.seconds, c.seconds);
        EXPECT_EQ(back.dayOfWeek, 0);  // the program's own constructor leaves it 0
    }
    // One second before 1601-01-01 00:00:00, the earliest instant in the table above.
    EXPECT_FALSE(DateTime::FromSeconds(-11644473601LL).IsValid());
    EXPECT_FALSE(DateTime().IsValid());
}

TEST(DateTimeTest, TheLastSecondOfTheDevicesYearsIsTheLastValidInstant) {
    // The day of the week comes third, as in SYSTEMTIME, so the 31 is the fourth value. The year
    // 30827 is the highest the conversion takes; 30828 below gives -1.
    const int64_t last = SystemTimeToSeconds({30827, 12, 0, 31, 23, 59, 59, 0});
    ASSERT_NE(last, -1);
    const DateTime value = DateTime::FromSeconds(last);
    EXPECT_TRUE(value.IsValid());
    EXPECT_EQ(value.year, 30827);
    EXPECT_EQ(value.day, 31);
    EXPECT_FALSE(DateTime::FromSeconds(last + 1).IsValid());
    EXPECT_EQ(SystemTimeToSeconds({30828, 1, 0, 1, 0, 0, 0, 0}), -1);
}

TEST(DateTimeTest, PlusMinusAndNow) {
    DateTime start(2013, 12, 31, 23, 0, 0);
    // As an instant this would be 01:00 on 1970-01-01; Plus and Minus use only its 3600 seconds.
    // Added to 23:00 on New Year's Eve, they carry through day, month and year.
    DateTime hour = DateTime::FromSeconds(3600);
    DateTime next = DateTime::Plus(start, hour);
    EXPECT_EQ(next.year, 2014);
    EXPECT_EQ(next.month, 1);
    EXPECT_EQ(next.day, 1);
    EXPECT_EQ(next.hour, 0);
    EXPECT_EQ(DateTime::Minus(next, hour).seconds, start.seconds);

    DateTime now = DateTime::Now();
    EXPECT_TRUE(now.IsValid());
    EXPECT_EQ(now.milliseconds, 0);
    // Reads the host's real clock, so a machine set to an earlier year fails here.
    EXPECT_GE(now.year, 2024);

    // The program's clock decides, with its offset.
    platform::ManualClock clock(1000, 1384518896999);
    platform::ScopedClock scoped(clock);
    EXPECT_EQ(DateTime::Now().seconds, 1384518896);
    EXPECT_EQ(DateTime::Now().Format("Y-M-D h:m:s"), "2013-11-15 12:34:56");
}

}  // namespace
