// One second of a receiver with a fix, as it arrives on a serial port: a GGA
// and an RMC sentence stamped with the time of the second of the day, each
// ended by CR LF. The callers give what follows the time in each sentence
// (the position, and the fix's quality or speed and course). Header-only.
#pragma once

#include <cstdio>
#include <string>

#include "tools/NmeaDriveWriter.h"

inline std::string NmeaSecond(int secondOfDay, const std::string& ggaAfterTime,
                              const std::string& rmcAfterTime) {
    const int t = (secondOfDay % 86400 + 86400) % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", t / 3600, t / 60 % 60, t % 60);
    return NmeaSentence(std::string("GPGGA,") + time + ggaAfterTime) + "\r\n" +
           NmeaSentence(std::string("GPRMC,") + time + rmcAfterTime) + "\r\n";
}
