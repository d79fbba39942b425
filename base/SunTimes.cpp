#include "base/SunTimes.h"

#include <cmath>

namespace {

// The almanac routine is fixed to pi = 3.1416 in both directions, which the
// times it gives (and the day/night switch that rests on them) reflect.
constexpr double kRadiansPerDegree = 0.017453333333333335;  // 3.1416 / 180
constexpr double kDegreesPerRadian = 57.29564553093965;     // 180 / 3.1416
constexpr double kOneFifteenth = 0.06666666666666667;
constexpr double kOneTwentyFourth = 1.0 / 24.0;
constexpr double kOneNinetieth = 1.0 / 90.0;

double SinDeg(double d) { return std::sin(d * kRadiansPerDegree); }
double CosDeg(double d) { return std::cos(d * kRadiansPerDegree); }
double TanDeg(double d) { return std::tan(d * kRadiansPerDegree); }

// v brought into [0, period). The same as adding or subtracting the period
// until it fits, without looping on absurd inputs.
double Wrap(double v, double period) {
    double r = std::fmod(v, period);
    if (r < 0) r += period;
    if (r >= period) r -= period;
    return r;
}

}  // namespace

double ComputeSunriseSunset(int day, int month, int year, double longitude, double latitude,
                            double zenith, int rising) {
    // Day of the year.
    const int n1 = 275 * month / 9;
    const int n2 = (month + 9) / 12;
    const int n3 = 1 + (year - 4 * (year / 4) + 2) / 3;
    const int n = n1 - n2 * n3 + day - 30;

    const double lngHour = longitude * kOneFifteenth;
    const double t = n + ((rising ? 6 : 18) - lngHour) * kOneTwentyFourth;

    // Sun's mean anomaly and true longitude.
    const double m = 0.9856 * t - 3.289;
    const double l = Wrap(m + 1.916 * SinDeg(m) + 0.020 * SinDeg(2 * m) + 282.634, 360.0);

    // Right ascension, moved into the quadrant of L, in hours.
    double ra = Wrap(std::atan(0.91764 * TanDeg(l)) * kDegreesPerRadian, 360.0);
    // Whole multiples of 90, kept as doubles so that a NaN input cannot reach
    // an integer conversion.
    const double lQuadrant = std::floor(l * kOneNinetieth) * 90;
    const double raQuadrant = std::floor(ra * kOneNinetieth) * 90;
    ra = (ra + (lQuadrant - raQuadrant)) * kOneFifteenth;

    // Declination and local hour angle.
    const double sinDec = 0.39782 * SinDeg(l);
    const double cosDec = std::cos(std::asin(sinDec));
    const double cosH = (CosDeg(zenith) - sinDec * SinDeg(latitude)) / (cosDec * CosDeg(latitude));
    if (cosH > 1) return rising ? kSunNeverUp : kSunAlwaysUp;
    if (cosH < -1) return rising ? kSunAlwaysUp : kSunNeverUp;

    const double acosH = std::acos(cosH) * kDegreesPerRadian;
    const double h = (rising ? 360 - acosH : acosH) * kOneFifteenth;

    const double localMeanTime = h + ra - 0.06571 * t - 6.622;
    return Wrap(localMeanTime - lngHour, 24.0);
}

double HoursMinutesToDecimal(const HoursMinutes& value) {
    return value.hours + value.minutes * 1.6666666666666665 * 0.01;
}

HoursMinutes DecimalToHoursMinutes(double value) {
    HoursMinutes out;
    const double whole = std::floor(value);
    out.hours = static_cast<int32_t>(whole);
    out.minutes = static_cast<int32_t>((value - whole) * 100.0 * 0.6);
    return out;
}
