// Tells which satellite system a satellite number of an NMEA sentence
// belongs to, and its number within that system. Receivers number their
// satellites by several conventions at once: the talker of a GSV sentence
// names the system ("GL" GLONASS, "GA" Galileo, "GB"/"BD" BeiDou, "GQ" QZSS,
// "GI" NavIC), a GSA of NMEA 4.10 and later carries a system id, and where
// neither tells (talker "GP" or "GN") the number's range does, as NMEA 0183
// lays them out: 1-32 GPS, 33-64 SBAS (PRN minus 87), 65-96 GLONASS (slot
// plus 64), 152-158 SBAS, 193-200 QZSS (plus 192), 201-263 and 401-463
// BeiDou (plus 200 or 400), 301-336 Galileo (plus 300). A number outside
// every range is taken as GPS unchanged.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "mapscreen/GpsFix.h"

struct SatelliteKey {
    GnssSystem system = GnssSystem::Gps;
    int32_t number = 0;

    friend bool operator==(const SatelliteKey&, const SatelliteKey&) = default;
    friend auto operator<=>(const SatelliteKey&, const SatelliteKey&) = default;
};

// talker: the two letters after '$'; systemId: the NMEA system id of the
// sentence, or kGpsUnknown when it carries none.
SatelliteKey ClassifySatellite(std::string_view talker, int32_t systemId, int32_t number);
