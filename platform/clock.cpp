#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform {
namespace {

class HostClock : public Clock {
public:
    uint32_t TickMs() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
        return uint32_t(ms);
    }
    int64_t UtcMs() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

std::atomic<Clock*> g_clock{nullptr};
std::atomic<int64_t> g_offsetMs{0};

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back: plain
// arithmetic over 400-year eras, valid far beyond the device's years and
// free of the C library's time zone state.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Splits a value into whole units and a remainder in [0, unit).
void FloorDivide(int64_t value, int64_t unit, int64_t& quotient, int64_t& remainder) {
    quotient = value / unit;
    remainder = value % unit;
    if (remainder < 0) {
        remainder += unit;
        --quotient;
    }
}

}  // namespace

Clock& SystemClock() {
    static HostClock clock;
    return clock;
}

Clock& CurrentClock() {
    Clock* c = g_clock.load();
    return c ? *c : SystemClock();
}

void SetClock(Clock* clock) { g_clock.store(clock); }

int64_t GetTimeOffsetMs() { return g_offsetMs.load(); }
void SetTimeOffsetMs(int64_t offsetMs) { g_offsetMs.store(offsetMs); }

int64_t UtcNowMs() { return CurrentClock().UtcMs() + g_offsetMs.load(); }

bool SystemTimeToUnixMs(const SystemTime& t, int64_t& unixMs) {
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59 ||
        t.milliseconds > 999) {
        return false;
    }
    const int64_t seconds =
        DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    unixMs = seconds * 1000 + t.milliseconds;
    return true;
}

SystemTime UnixMsToSystemTime(int64_t unixMs) {
    int64_t seconds = 0, ms = 0, days = 0, rest = 0, year = 0;
    FloorDivide(unixMs, 1000, seconds, ms);
    FloorDivide(seconds, 86400, days, rest);
    int month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    SystemTime t;
    t.year = uint16_t(year);
    t.month = uint16_t(month);
    t.dayOfWeek = uint16_t(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t.day = uint16_t(day);
    t.hour = uint16_t(rest / 3600);
    t.minute = uint16_t(rest / 60 % 60);
    t.second = uint16_t(rest % 60);
    t.milliseconds = uint16_t(ms);
    return t;
}

SystemTime GetSystemTimeUtc() { return UnixMsToSystemTime(UtcNowMs()); }

bool SetSystemTimeUtc(const SystemTime& time) {
    int64_t wanted = 0;
    if (!SystemTimeToUnixMs(time, wanted)) return false;
    g_offsetMs.store(wanted - CurrentClock().UtcMs());
    return true;
}

TimeZoneInfo GetHostTimeZone() {
    tzset();
    const time_t now = static_cast<time_t>(UtcNowMs() / 1000);
    tm local{};
    TimeZoneInfo info;
    if (localtime_r(&now, &local) == nullptr) return info;
    // The zone's offset east of UTC now, and its standard offset: the one
    // in force in January or July, whichever is not daylight time.
    const int32_t nowEastMin = static_cast<int32_t>(local.tm_gmtoff / 60);
    int32_t standardEastMin = nowEastMin;
    int32_t daylightEastMin = nowEastMin;
    tm probe = local;
    for (int month : {0, 6}) {
        probe = local;
        probe.tm_mon = month;
        probe.tm_mday = 15;
        probe.tm_isdst = -1;
        const time_t t = mktime(&probe);
        tm at{};
        if (t == static_cast<time_t>(-1) || localtime_r(&t, &at) == nullptr) continue;
        if (at.tm_isdst > 0) {
            daylightEastMin = static_cast<int32_t>(at.tm_gmtoff / 60);
        } else {
            standardEastMin = static_cast<int32_t>(at.tm_gmtoff / 60);
        }
    }
    info.biasMin = -standardEastMin;
    info.standardBiasMin = 0;
    info.daylightBiasMin = -(daylightEastMin - standardEastMin);
    info.daylight = local.tm_isdst > 0;
    return info;
}

}  // namespace platform

uint32_t GetTickCountMs() { return platform::CurrentClock().TickMs(); }
