// The speed-limit source of the road under the matched position: its limit
// is the road's, and in display mode 1 it lets the sign show only while the
// vehicle is faster than that limit. It reads the speed and the road's limit
// through RoadSpeedReader, which the positioning code implements over the
// GPS receiver's current-road record. Priority 1: after the POI list. UI
// thread only.
#pragma once

#include "mapscreen/SpeedLimitSource.h"

class RoadSpeedReader {
public:
    virtual ~RoadSpeedReader() = default;
    // The receiver's current speed in whole km/h.
    virtual int SpeedKmh() = 0;
    // The limit of the road under the matched position in km/h; 0 when none
    // is known.
    virtual int RoadLimitKmh() = 0;
};

class GpsSpeedLimitSource : public SpeedLimitSource {
public:
    static constexpr int kPriority = 1;

    // The reader is borrowed and must outlive the source.
    explicit GpsSpeedLimitSource(RoadSpeedReader& reader) : reader_(reader) {}

    // Mode 1: faster than the road's limit; mode 2: always; else never.
    bool ShouldShow(int mode) override;
    // Moving, and faster than the limit plus the margin.
    bool IsExceeded(int marginKmh) override;
    int GetPriority() override { return kPriority; }
    int GetLimit() override { return reader_.RoadLimitKmh(); }

private:
    RoadSpeedReader& reader_;
};
