/*
 * Translates a track record between its packed bytes and a struct, field by field, so that struct
 * padding and host byte order do not matter.
 */
#include "mapdata/GpsLogRecord.h"

#include "base/ByteOrder.h"

GpsLogRecord GpsLogRecord::Decode(const uint8_t* p) {
    GpsLogRecord r;
    r.x = int32_t(ReadLe32(p));
    r.y = int32_t(ReadLe32(p + 4));
    r.course = ReadLe16(p + 8);
    r.speed = ReadLe16(p + 10);
    // Stored as two's complement: -5 metres is 0xFFFB in the file and becomes -5 again here.
    r.altitude = int16_t(ReadLe16(p + 12));
    r.year = ReadLe16(p + 14);
    r.day = p[16];
    r.month = p[17];
    r.hours = p[18];
    r.minutes = p[19];
    r.seconds = p[20];
    return r;
}

void GpsLogRecord::Encode(uint8_t* p) const {
    StoreLe32(p, uint32_t(x));
    StoreLe32(p + 4, uint32_t(y));
    StoreLe16(p + 8, course);
    StoreLe16(p + 10, speed);
    StoreLe16(p + 12, uint16_t(altitude));
    StoreLe16(p + 14, year);
    p[16] = day;
    p[17] = month;
    p[18] = hours;
    p[19] = minutes;
    p[20] = seconds;
}

bool GpsLogRecord::IsPlausible() const {
    // Month 0 and day 0 pass as an unset date, and second 60 leaves room for a leap second.
    return x >= -180000000 && x <= 180000000 && y >= -90000000 && y <= 90000000 && month <= 12 &&
           day <= 31 && hours <= 23 && minutes <= 59 && seconds <= 60;
}
