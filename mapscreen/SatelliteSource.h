// What the satellite views need of the GPS receiver: its satellite table
// (50 slots indexed by PRN), its current course, and the registration of
// satellite listeners. The receiver in the positioning folder implements
// it; tests give a table of their own. The views borrow the source, which
// outlives them. UI thread only.
#pragma once

#include <cstdint>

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
