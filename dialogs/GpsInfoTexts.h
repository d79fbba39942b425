// The texts of the GPS information page that do not depend on a control:
// positions in degrees, minutes and seconds, trip distances and durations,
// the table of time zones the page steps through with its zone caption,
// and sunrise or sunset in local time with the lengths of day and night.
// Pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct ZoneOffset {
    // The minutes take the sign of the hours: -4:30 is {-4, 30}.
    int32_t hours;
    int32_t minutes;
};

inline constexpr std::array<ZoneOffset, 33> kZoneOffsets{{
    {-12, 0}, {-11, 0}, {-10, 0}, {-9, 0}, {-8, 0}, {-7, 0}, {-6, 0}, {-5, 0}, {-4, 30},
    {-4, 0},  {-3, 30}, {-3, 0},  {-2, 0}, {-1, 0}, {0, 0},  {1, 0},  {2, 0},  {3, 0},
    {3, 30},  {4, 0},   {4, 30},  {5, 0},  {5, 30}, {6, 0},  {6, 30}, {7, 0},  {8, 0},
    {9, 0},   {9, 30},  {10, 0},  {11, 0}, {12, 0}, {13, 0},
}};

// The index of the first row of that offset; the row of 0:00 (UTC) when no
// row has it.
int32_t ZoneRowOf(int32_t hours, int32_t minutes);
// The row after row, back to the first after the last (and for a row
// outside the table).
int32_t NextZoneRow(int32_t row);
// "<caption> +05:30", "<caption> -04:30", "<caption> 00:00"; the row is
// taken as ZoneRowOf would place it when outside the table.
std::string ZoneText(const std::string& caption, int32_t row);

// A longitude ("E"/"W") or latitude ("N"/"S") in millionths of a degree as
// "E 11°31'0''"; 0 counts as west and south.
std::string LongitudeText(int32_t millionths);
std::string LatitudeText(int32_t millionths);

// "1000 m" up to 1000 m, "1 km 1 m" up to 2000 m, then "2,0 km" with one
// truncated decimal after a comma; negative distances read as metres.
std::string DistanceText(int32_t metres);
// "59 s", "1 m 0 s", "1 h 0 m 0 s", "1 d 1 h 0 m 0 s".
std::string DurationText(int32_t seconds);

struct ClockTime {
    int32_t hour;
    int32_t minute;
    friend bool operator==(const ClockTime&, const ClockTime&) = default;
};

// An hour of UTC (0 <= utcHour < 24) in local time of the zone, one hour
// later in summer time.
ClockTime SunTimeToLocal(double utcHour, const ZoneOffset& zone, bool summerTime);
// "%02d:%02d" of a clock time (24:00 included).
std::string ClockText(const ClockTime& t);
// The span from one time of the day to a later one, over midnight when
// needed; equal times give 00:00.
ClockTime SpanBetween(const ClockTime& from, const ClockTime& to);
