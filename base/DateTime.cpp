/*
 * Converts between calendar fields and seconds since 1970, and prints and reads such values by a
 * letter pattern. The field constructor and FromSeconds each start from one side and derive the
 * other through the two free conversion functions. Plus and Minus work on the seconds alone, while
 * AddMonths shifts the fields and lets the constructor check the result.
 */
#include "base/DateTime.h"

#include <cstdio>
#include <cstring>

namespace {

// Seconds from 1601-01-01 (the device's time base) to 1970-01-01.
constexpr int64_t kEpochDelta = 11644473600LL;
constexpr int64_t kTicksPerSecond = 10000000LL;

// 0 marks a character that stands for itself. A letter added here also needs a case in the
// switches of Format and Parse, whose default branches would take it for seconds.
int WidthOf(char letter) {
    switch (letter) {
        case 'Y':
            return 4;
        case 'M':
        case 'D':
        case 'h':
        case 'm':
        case 's':
            return 2;
        default:
            return 0;
    }
}

}  // namespace

int64_t SystemTimeToSeconds(const SystemTime& t) {
    int64_t unixMs = 0;
    if (!platform::SystemTimeToUnixMs(t, unixMs)) return -1;
    // Taking the milliseconds off first keeps the division exact before 1970 too: -1500 ms with
    // 500 in the field gives -2000 / 1000 = -2, where -1500 / 1000 would truncate to -1.
    return (unixMs - t.milliseconds) / 1000;
}

bool SecondsToSystemTime(int64_t seconds, SystemTime& out) {
    // The device's 64-bit tick count from 1601 must stay positive.
    if (seconds < -kEpochDelta || seconds > INT64_MAX / kTicksPerSecond - kEpochDelta) {
        return false;
    }
    // Within that range the year stays below 32000, so it fits its field.
    const SystemTime t = platform::UnixMsToSystemTime(seconds * 1000);
    // The tick limit above still reaches into the year 30828.
    if (t.year > 30827) return false;
    out = t;
    return true;
}

DateTime::DateTime(int y, int mo, int d, int h, int mi, int s) {
    year = static_cast<uint16_t>(y);
    month = static_cast<uint16_t>(mo);
    day = static_cast<uint16_t>(d);
    hour = static_cast<uint16_t>(h);
    minute = static_cast<uint16_t>(mi);
    second = static_cast<uint16_t>(s);
    // Tested on the ints because the casts above wrap: month 65537 is stored as 1 but must not
    // pass for January.
    bool inRange = y >= 0 && y <= 0xFFFF && mo >= 0 && mo <= 0xFFFF && d >= 0 && d <= 0xFFFF &&
                   h >= 0 && h <= 0xFFFF && mi >= 0 && mi <= 0xFFFF && s >= 0 && s <= 0xFFFF;
    seconds = inRange ? SystemTimeToSeconds(Fields()) : -1;
}

SystemTime DateTime::Fields() const {
    SystemTime t;
    t.year = year;
    t.month = month;
    t.dayOfWeek = dayOfWeek;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.milliseconds = milliseconds;
    return t;
}

void DateTime::SetFields(const SystemTime& t) {
    year = t.year;
    month = t.month;
    dayOfWeek = t.dayOfWeek;
    day = t.day;
    hour = t.hour;
    minute = t.minute;
    second = t.second;
    milliseconds = t.milliseconds;
}

DateTime DateTime::FromSeconds(int64_t s) {
    DateTime value;
    SystemTime t;
    if (SecondsToSystemTime(s, t)) {
        value.seconds = s;
        value.SetFields(t);
    }
    return value;
}

DateTime DateTime::Now() {
    // The program's time: the host clock plus the offset a GPS fix may set.
    int64_t ms = platform::UtcNowMs();
    int64_t s = ms / 1000;
    // Division truncates toward zero, so a negative time with a remainder moves down one: -1500 ms
    // gives -1, then -2.
    if (ms % 1000 < 0) --s;
    return FromSeconds(s);
}

DateTime DateTime::Plus(const DateTime& a, const DateTime& b) {
    return FromSeconds(a.seconds + b.seconds);
}

DateTime DateTime::Minus(const DateTime& a, const DateTime& b) {
    return FromSeconds(a.seconds - b.seconds);
}

DateTime DateTime::AddMonths(const DateTime& value, const DateTime& duration) {
    // Part months are dropped: 30 days (2592000 s) count as 0 months, 31 days as 1.
    int64_t n = duration.seconds / kSecondsPerMonth;
    int64_t m = value.month + n;
    int64_t y = value.year;
    if (m > 12) {
        // k is the number of years to carry, with December kept in its own year: month 14 gives k
        // = 1 and month 2, month 24 gives k = 1 and month 12.
        int64_t k = (m - 13) / 12 + 1;
        y += k;
        m -= 12 * k;
    }
    if (y < 0 || y > 0xFFFF || m < 0) return DateTime();  // no such month
    DateTime result(static_cast<int>(y), static_cast<int>(m), value.day, value.hour, value.minute,
                    value.second);
    return result;
}

int DateTime::Format(const char* pattern, char* buffer, size_t size) const {
    // Starts with the terminator; "Y-M-D" needs 1 + 4 + 1 + 2 + 1 + 2 = 11 bytes. Measuring first
    // leaves a buffer that is too small untouched.
    size_t need = 1;
    for (const char* p = pattern; *p != '\0'; ++p) {
        int width = WidthOf(*p);
        need += width != 0 ? static_cast<size_t>(width) : 1;
    }
    if (buffer == nullptr || size < need) return 0;
    size_t at = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
        int width = WidthOf(*p);
        if (width == 0) {
            buffer[at++] = *p;
            continue;
        }
        int value = 0;
        switch (*p) {
            case 'Y':
                value = year;
                break;
            case 'M':
                value = month;
                break;
            case 'D':
                value = day;
                break;
            case 'h':
                value = hour;
                break;
            case 'm':
                value = minute;
                break;
            default:
                value = second;
                break;
        }
        char digits[8];
        int len = std::snprintf(digits, sizeof digits, width == 4 ? "%04d" : "%02d", value);
        // A year such as 12345 prints five digits and fails here; the buffer then holds part of
        // the text and no terminator.
        if (len != width) return 0;
        std::memcpy(buffer + at, digits, static_cast<size_t>(width));
        at += static_cast<size_t>(width);
    }
    buffer[at] = '\0';
    return 1;
}

std::string DateTime::Format(const char* pattern) const {
    char buffer[256];
    std::string big;
    // No pattern character yields more than 4 characters, so this bound suffices; patterns of up
    // to 63 characters fit the stack buffer.
    size_t need = std::strlen(pattern) * 4 + 1;
    char* out = buffer;
    if (need > sizeof buffer) {
        big.resize(need);
        out = big.data();
    }
    if (!Format(pattern, out, need)) return std::string();
    return std::string(out);
}

int DateTime::Parse(const char* pattern, const char* text) {
    // Cleared first, so that fields the pattern does not name are 0 and a failed parse leaves
    // seconds at -1.
    SetFields(SystemTime());
    seconds = -1;
    size_t at = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
        int width = WidthOf(*p);
        if (width == 0) {
            if (text[at] != *p) return 0;
            ++at;
            continue;
        }
        int value = 0;
        for (int i = 0; i < width; ++i) {
            // The terminator of a short text is not a digit, so reading ends there.
            char c = text[at];
            if (c < '0' || c > '9') return 0;
            value = value * 10 + (c - '0');
            ++at;
        }
        uint16_t v = static_cast<uint16_t>(value);
        switch (*p) {
            case 'Y':
                year = v;
                break;
            case 'M':
                month = v;
                break;
            case 'D':
                day = v;
                break;
            case 'h':
                hour = v;
                break;
            case 'm':
                minute = v;
                break;
            default:
                second = v;
                break;
        }
    }
    seconds = SystemTimeToSeconds(Fields());
    return seconds != -1 ? 1 : 0;
}
