// Writes recorded track logs (".glog") for tests and the demo device: the
// 26-byte header and the 21-byte records (see mapdata/GpsLogFileReader.h).
#pragma once

#include <cstdint>
#include <vector>

struct GpsLogRecord {
    int32_t x = 0;  // millionths of a degree
    int32_t y = 0;
    uint16_t course = 0;
    uint16_t speed = 0;  // km/h
    int16_t altitude = 0;
    uint16_t year = 0;
    uint8_t day = 0;
    uint8_t month = 0;
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
};

// The 21 bytes of one record.
std::vector<uint8_t> EncodeGpsLogRecord(const GpsLogRecord& record);

// A whole log as a closed log leaves it: the block count counts a partial
// last block unless countPartialBlock is false (a log cut off while
// recording).
std::vector<uint8_t> BuildGpsLog(const std::vector<GpsLogRecord>& records,
                                 uint32_t recordsPerBlock = 50, bool countPartialBlock = true);
