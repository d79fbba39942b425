/*
 * Compares the reader's speed with the road's limit at the moment of asking; no result is kept.
 */
#include "mapscreen/GpsSpeedLimitSource.h"

bool GpsSpeedLimitSource::ShouldShow(int mode) {
    if (mode == 1) return reader_.SpeedKmh() > reader_.RoadLimitKmh();
    return mode == 2;
}

bool GpsSpeedLimitSource::IsExceeded(int marginKmh) {
    const int speed = reader_.SpeedKmh();
    return speed > 0 && reader_.RoadLimitKmh() + marginKmh < speed;
}
