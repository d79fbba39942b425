// What the satellite views need of the GPS receiver: its satellite table
// (50 slots, each held by one satellite of any system while it is
// reported), its current course, and the registration of satellite
// listeners. The receiver in the positioning folder implements it; tests
// give a table of their own. The views borrow the source, which
// outlives them. UI thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "mapscreen/GpsFix.h"
#include "mapscreen/GpsListeners.h"

class SatelliteSource {
public:
    static constexpr int32_t kSlots = 50;

    virtual ~SatelliteSource() = default;
    // The record of slot index; false (out unchanged) outside 0 .. 49.
    virtual bool GetSatellite(GpsSatellite& out, int32_t index) const = 0;
    // Degrees clockwise from north.
    virtual int32_t Course() const = 0;
    // Added once each; the source never deletes a listener.
    virtual void AddSatelliteListener(GpsSatelliteListener* listener) = 0;
    virtual void RemoveSatelliteListener(GpsSatelliteListener* listener) = 0;
};

// A slot to show: PRN, elevation and azimuth all known.
inline bool IsSatelliteValid(const GpsSatellite& s) {
    return s.prn != -1 && s.elevation != -1 && s.azimuth != -1;
}

// The short name a person reads for a satellite: its number, after a letter
// for every system but GPS, the letters of the RINEX observation files that
// receivers' own tools show too: "5" GPS, "R5" GLONASS (slot), "E11"
// Galileo, "C23" BeiDou, "J2" QZSS, "I3" NavIC, "S124" SBAS (its PRN). The
// number takes at least digits digits, zero-padded ("05", "R05").
inline std::string SatelliteLabel(const GpsSatellite& s, int digits = 1) {
    const char* prefix = "";
    switch (s.system) {
        case GnssSystem::Gps:
            break;
        case GnssSystem::Glonass:
            prefix = "R";
            break;
        case GnssSystem::Galileo:
            prefix = "E";
            break;
        case GnssSystem::BeiDou:
            prefix = "C";
            break;
        case GnssSystem::Qzss:
            prefix = "J";
            break;
        case GnssSystem::NavIC:
            prefix = "I";
            break;
        case GnssSystem::Sbas:
            prefix = "S";
            break;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%s%0*d", prefix, digits, int(s.prn));
    return text;
}
