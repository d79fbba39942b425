// Decides which positions of a drive a track log keeps. Flags combine:
// 1 every position; 2 course changes; 4 every 50 m; 8 every 1000 m; 16
// every 30 s while moving. Distances are great-circle metres. One thread.
#pragma once

#include <cstdint>

#include "mapdata/GpsLogRecord.h"

class TrackLogFilter {
public:
    static constexpr int32_t kNoPosition = -999912;
    static constexpr int kEvery = 1;
    static constexpr int kCourse = 2;
    static constexpr int kMetres50 = 4;
    static constexpr int kMetres1000 = 8;
    static constexpr int kSeconds30 = 16;

    // Starts over with the flags: no last record, course 0, distances 0.
    void Reset(int flags);
    // Whether the record (received at tick, in ms) is kept; a kept record
    // becomes the last kept one. A record without a position never is; the
    // first with one always is.
    bool ShouldLog(const GpsLogRecord& record, uint32_t tick);

private:
    bool Keep(const GpsLogRecord& record);

    int flags_ = 10;
    GpsLogRecord last_ = Unset();
    int lastCourse_ = 0;
    float distanceA_ = 0;  // towards the next 50 m
    float distanceB_ = 0;  // towards the next 1000 m
    uint32_t lastTimeTick_ = 0;

    static GpsLogRecord Unset() {
        GpsLogRecord r;
        r.x = r.y = kNoPosition;
        return r;
    }
};
