// A calendar value: seconds since 1970-01-01 00:00:00 UTC together with the
// broken-down fields of the same instant. seconds == -1 marks an invalid
// value; two values also serve as a date and a duration in Plus and Minus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clock.h"

// The calendar record of the device's time conversions.
using SystemTime = platform::SystemTime;

// Seconds since 1970 of the fields; -1 when they name no instant (31
// February, month 13, a year before 1601, ...). The day of week is ignored.
int64_t SystemTimeToSeconds(const SystemTime& time);
// The fields of an instant (1601 to 30827); false when out of range.
bool SecondsToSystemTime(int64_t seconds, SystemTime& out);

class DateTime {
public:
    // A month in AddMonths: 365 days / 12.
    static constexpr int64_t kSecondsPerMonth = 2628000;

    // Invalid: seconds -1, all fields 0.
    DateTime() = default;
    // The given moment; seconds -1 (fields kept) when it does not exist.
    DateTime(int year, int month, int day, int hour, int minute, int second);

    static DateTime FromSeconds(int64_t seconds);
    // The current UTC time, whole seconds.
    static DateTime Now();
    static DateTime Plus(const DateTime& a, const DateTime& b);
    static DateTime Minus(const DateTime& a, const DateTime& b);
    // Moves by whole months of `duration` (kSecondsPerMonth each) keeping
    // day and time; a day the target month lacks gives an invalid value.
    static DateTime AddMonths(const DateTime& value, const DateTime& duration);

    // Pattern letters: Y year (4 digits), M month, D day, h hour, m minute,
    // s second (2 digits each); other characters stand for themselves.
    // 1 on success; 0 when the buffer is too small or a field is wider than
    // its digits.
    int Format(const char* pattern, char* buffer, size_t size) const;
    // The same as a text; empty on failure.
    std::string Format(const char* pattern) const;
    // Reads exactly the pattern's digits from `text`; 1 when they form a
    // valid instant. Text after the pattern is ignored.
    int Parse(const char* pattern, const char* text);

    bool IsValid() const { return seconds != -1; }

    int64_t seconds = -1;
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;

private:
    SystemTime Fields() const;
    void SetFields(const SystemTime& t);
};
