// One record of a recorded track log, as its 21 bytes hold it (layout in
// mapdata/GpsLogSource.h).
#pragma once

#include <cstdint>

struct GpsLogRecord {
    // The course of a fix whose receiver sent none (standing still, or a
    // receiver that leaves the field empty); whole degrees are 0 to 359.
    static constexpr uint16_t kUnknownCourse = 0xFFFF;

    int32_t x = 0;  // millionths of a degree
    int32_t y = 0;
    uint16_t course = 0;  // whole degrees, or kUnknownCourse
    uint16_t speed = 0;  // km/h
    int16_t altitude = 0;
    uint16_t year = 0;
    uint8_t day = 0;
    uint8_t month = 0;
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;

    // The record whose 21 bytes start at p.
    static GpsLogRecord Decode(const uint8_t* p);
    // Stores the record's 21 bytes at p.
    void Encode(uint8_t* p) const;

    // Whether the fields can be a recorded fix: a position on the globe and
    // a time of day and date whose fields are in range (the date may be
    // unset). Records a log holds past its header's count (written after the
    // header's last update) are taken only while they are.
    bool IsPlausible() const;

    // The time of day as hours << 16 | minutes << 8 | seconds.
    int32_t PackedTime() const { return int32_t(hours) << 16 | int32_t(minutes) << 8 | seconds; }
};
