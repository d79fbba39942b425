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
    tm fields{};
    fields.tm_year = t.year - 1900;
    fields.tm_mon = t.month - 1;
    fields.tm_mday = t.day;
    fields.tm_hour = t.hour;
    fields.tm_min = t.minute;
    fields.tm_sec = t.second;
    unixMs = int64_t(timegm(&fields)) * 1000 + t.milliseconds;
    return true;
}

SystemTime UnixMsToSystemTime(int64_t unixMs) {
    int64_t seconds = unixMs / 1000;
    int64_t ms = unixMs % 1000;
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    time_t secs = time_t(seconds);
    tm fields{};
    gmtime_r(&secs, &fields);
    SystemTime t;
    t.year = uint16_t(fields.tm_year + 1900);
    t.month = uint16_t(fields.tm_mon + 1);
    t.dayOfWeek = uint16_t(fields.tm_wday);
    t.day = uint16_t(fields.tm_mday);
    t.hour = uint16_t(fields.tm_hour);
    t.minute = uint16_t(fields.tm_min);
    t.second = uint16_t(fields.tm_sec);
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

}  // namespace platform

uint32_t GetTickCountMs() { return platform::CurrentClock().TickMs(); }
