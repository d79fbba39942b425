#pragma once
// Time services: the 32-bit millisecond tick count, the UTC system time with
// the program-wide offset that a GPS time fix sets, and sleeping. Everything
// goes through one replaceable Clock so that tests can run time by hand.

#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, truncated to 32 bits: it wraps
    // after about 49.7 days and every user must survive that.
    virtual uint32_t TickMs() = 0;
    // Milliseconds since 1970-01-01 00:00:00 UTC of the host.
    virtual int64_t UtcMs() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};

// CLOCK_MONOTONIC, CLOCK_REALTIME and a real sleep.
Clock& SystemClock();
// The clock in force: the system clock unless a test installed another.
Clock& CurrentClock();
// Installs a clock (null restores the system clock). The caller keeps it
// alive while installed.
void SetClock(Clock* clock);

// A clock that moves only when told to, or when someone sleeps on it.
class ManualClock : public Clock {
public:
    explicit ManualClock(uint32_t tick = 1000, int64_t utcMs = 0) : tick_(tick), utc_(utcMs) {}
    uint32_t TickMs() override { return tick_.load(); }
    int64_t UtcMs() override { return utc_.load(); }
    void Sleep(uint32_t ms) override {
        slept_ += ms;
        Advance(ms);
    }
    void Advance(uint32_t ms) {
        tick_ += ms;
        utc_ += ms;
    }
    void SetTick(uint32_t tick) { tick_ = tick; }
    void SetUtcMs(int64_t utcMs) { utc_ = utcMs; }
    // Total milliseconds slept since construction.
    uint64_t SleptMs() const { return slept_.load(); }

private:
    std::atomic<uint32_t> tick_;
    std::atomic<int64_t> utc_;
    std::atomic<uint64_t> slept_{0};
};

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

// Calendar time, fields as the device's system time structure has them.
struct SystemTime {
    uint16_t year = 0;
    uint16_t month = 0;      // 1..12
    uint16_t dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
    uint16_t day = 0;        // 1..31
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// Setting the clock never touches the host clock: it moves a program-wide
// offset that every reading of the system time adds.
int64_t GetTimeOffsetMs();
void SetTimeOffsetMs(int64_t offsetMs);

// UTC milliseconds since 1970 as the program sees them (host time plus offset).
int64_t UtcNowMs();
// The program's UTC time.
SystemTime GetSystemTimeUtc();
// Sets the program's UTC time (through the offset); false for an impossible
// date or time, which leaves the offset unchanged.
bool SetSystemTimeUtc(const SystemTime& time);

// The host's time zone at the program's current time, in the device's
// terms: minutes to add to local time to get UTC. Local time is UTC - (bias +
// standardBias) outside daylight time and UTC - (bias + daylightBias) within
// it. Read from the host's zone database (TZ) each time it is asked.
struct TimeZoneInfo {
    int32_t biasMin = 0;
    int32_t standardBiasMin = 0;
    // -60 for a zone that moves its clocks an hour ahead in summer; 0 for a
    // zone without daylight time.
    int32_t daylightBiasMin = 0;
    // Daylight time is in force now.
    bool daylight = false;
};
TimeZoneInfo GetHostTimeZone();

// Conversions between calendar fields and milliseconds since 1970 (UTC).
// FromSystemTime fails (false) for fields that name no real instant, such as
// 31 February or hour 24.
bool SystemTimeToUnixMs(const SystemTime& time, int64_t& unixMs);
SystemTime UnixMsToSystemTime(int64_t unixMs);

}  // namespace platform

// Milliseconds since the system started, 32 bits, wrapping.
uint32_t GetTickCountMs();
