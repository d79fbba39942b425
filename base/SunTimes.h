#pragma once
// Sunrise and sunset for the automatic day/night colours and the GPS page,
// and the conversions between a decimal hour and hours with minutes.

#include <cstdint>

struct HoursMinutes {
    int32_t hours;  // whole hours (or degrees)
    int32_t minutes;
};

// The official zenith of sunrise and sunset: the sun's centre 50' below the
// horizon (radius plus refraction).
constexpr double kOfficialZenith = 90.85;

// Results for a day without a sunrise or without a sunset. Sunrise
// kSunAlwaysUp / sunset kSunNeverUp: daylight all day; sunrise kSunNeverUp /
// sunset kSunAlwaysUp: night all day.
constexpr double kSunAlwaysUp = 25.0;
constexpr double kSunNeverUp = -1.0;

// Hour of Universal Time (0 <= hour < 24) of the sunrise (rising 1) or sunset
// (rising 0) on a date at a position (degrees, east and north positive), or
// one of the two markers above.
double ComputeSunriseSunset(int day, int month, int year, double longitude, double latitude,
                            double zenith, int rising);

double HoursMinutesToDecimal(const HoursMinutes& value);
// Whole part rounded down, minutes truncated: -1.5 gives {-2, 30}.
HoursMinutes DecimalToHoursMinutes(double value);
