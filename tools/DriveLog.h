// A car driven along a planned road line (DrivePlan.h), sampled once a
// second, and the NMEA log a receiver in that car sends: GGA, RMC, GSA and
// three GSV a second. The car starts and ends at a standstill, accelerates
// and brakes within set limits, keeps below each road's speed and slows
// into bends as far as a bearable sideways pull allows. Under a tunnel's
// roof, and for a few seconds after, the receiver has no fix: RMC status
// "V", GGA quality 0, a GSA without satellites and GSV without signal.
//
// Same path and options, same samples and same text. Any thread; no shared
// state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/DrivePlan.h"

struct DriveMotion {
    double accelerationMs2 = 1.8;
    double brakingMs2 = 2.5;
    double sidewaysMs2 = 2.2;  // the pull the car keeps to in bends
    double slowestTurnKmh = 12;
    // For a stretch whose speed is unknown.
    double defaultKmh = 50;
    int standingStartS = 3;  // seconds at rest before driving off
    int standingEndS = 5;    // and after arriving
    int reacquireS = 3;      // seconds without a fix after a tunnel's exit
};

struct DriveSample {
    DrivePoint point;
    double speedKmh = 0;
    double courseDeg = 0;  // clockwise from north, [0, 360)
    double alongM = 0;     // distance driven
    bool tunnel = false;   // the car is in a tunnel
    bool fix = true;       // the receiver has a fix
};

// One sample a second from the first second at rest to the last; empty
// when the path has no length.
std::vector<DriveSample> SimulateDrive(const DrivePath& path, const DriveMotion& motion = {});

// The drive's first second in UTC.
struct DriveClock {
    int year = 2026, month = 12, day = 13;
    int hour = 8, minute = 0, second = 0;
};

// The log of the samples, one second after another from `start`, each
// sentence ended by "\r\n". GGA, RMC and GSA come from `talker`: "GP" for
// a GPS receiver; "GN" for one that combines GPS and GLONASS, which also
// sends a GSA and a GSV sequence ("$GLGSV") of its GLONASS satellites.
std::string DriveNmea(const std::vector<DriveSample>& samples, const DriveClock& start,
                      std::string_view talker = "GP");
