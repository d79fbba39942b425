#include "dialogs/GpsInfoTexts.h"

#include <cstdio>
#include <cstdlib>

#include "base/SunTimes.h"

namespace {

constexpr int32_t kUtcRow = 14;

template <typename... Args>
std::string Format(const char* format, Args... args) {
    char text[96];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string DegreesText(int32_t millionths, const char* positive, const char* negative) {
    const float v = float(millionths) * 0.000001f;
    const int32_t d = int32_t(v);
    const int32_t s = std::abs(int32_t((v - float(d)) * 3600.0f));
    return Format("%s %d\u00B0%d'%d''", millionths >= 1 ? positive : negative, std::abs(d), s / 60,
                  s % 60);
}

}  // namespace

int32_t ZoneRowOf(int32_t hours, int32_t minutes) {
    for (size_t i = 0; i < kZoneOffsets.size(); ++i) {
        if (kZoneOffsets[i].hours == hours && kZoneOffsets[i].minutes == minutes) return int32_t(i);
    }
    return kUtcRow;
}

int32_t NextZoneRow(int32_t row) {
    return row >= 0 && row + 1 < int32_t(kZoneOffsets.size()) ? row + 1 : 0;
}

std::string ZoneText(const std::string& caption, int32_t row) {
    if (row < 0 || row >= int32_t(kZoneOffsets.size())) row = kUtcRow;
    const ZoneOffset& z = kZoneOffsets[size_t(row)];
    const char* sign = z.hours > 0 ? "+" : z.hours < 0 ? "-" : "";
    return Format("%s %s%02d:%02d", caption.c_str(), sign, std::abs(z.hours), z.minutes);
}

std::string LongitudeText(int32_t millionths) { return DegreesText(millionths, "E", "W"); }
std::string LatitudeText(int32_t millionths) { return DegreesText(millionths, "N", "S"); }

std::string DistanceText(int32_t n) {
    if (n > 2000) return Format("%d,%d km", n / 1000, n % 1000 / 100);
    if (n <= 1000) return Format("%d m", n);
    return Format("%d km %d m", n / 1000, n % 1000);
}

std::string DurationText(int32_t n) {
    const int32_t days = n / 86400;
    const int32_t r = n % 86400;
    const int32_t h = r / 3600;
    const int32_t m = r % 3600 / 60;
    const int32_t s = r % 60;
    // Minutes in the unit the navigation panel uses: "m" beside them on
    // this page means metres.
    if (days > 0) return Format("%d d %d h %d min %d s", days, h, m, s);
    if (h > 0) return Format("%d h %d min %d s", h, m, s);
    if (m > 0) return Format("%d min %d s", m, s);
    return Format("%d s", s);
}

ClockTime SunTimeToLocal(double utcHour, const ZoneOffset& zone, bool summerTime) {
    const HoursMinutes hm = DecimalToHoursMinutes(utcHour);
    const int32_t t = zone.hours >= 0 ? hm.minutes + zone.minutes : hm.minutes - zone.minutes;
    const int32_t carry = t < 0 ? -1 : t >= 60 ? 1 : 0;
    return {(hm.hours + zone.hours + (summerTime ? 1 : 0) + carry + 24) % 24, (t + 60) % 60};
}

std::string ClockText(const ClockTime& t) { return Format("%02d:%02d", t.hour, t.minute); }

ClockTime SpanBetween(const ClockTime& from, const ClockTime& to) {
    const int32_t borrow = to.minute < from.minute ? 1 : 0;
    return {(to.hour - from.hour - borrow + 24) % 24, (to.minute - from.minute + 60) % 60};
}
