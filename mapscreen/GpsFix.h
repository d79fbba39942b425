// The records in which positioning hands its results on: the fix that the
// sentence parsers fill and the GPS receiver publishes, one entry of the
// receiver's satellite table, and the event that the reading threads queue
// for the UI thread. They live here, with the map screen, because the map
// screen is the lowest folder that reads them; the positioning code above
// fills them.
//
// Every integer that is not known holds kGpsUnknown; consumers test for the
// marker, never for zero. Plain values: copy them freely between threads.
#pragma once

#include <cstdint>

inline constexpr int32_t kGpsUnknown = -999912;
inline constexpr float kGpsUnknownFloat = -999912.0f;

// Fifteen signed 32-bit fields in this order, so that the record can be
// copied as one block. Positions in millionths of a degree.
struct GpsFix {
    int32_t longitude = kGpsUnknown;
    int32_t latitude = kGpsUnknown;
    int32_t speedKmh = kGpsUnknown;
    // Degrees from north, clockwise.
    int32_t courseDeg = kGpsUnknown;
    int32_t altitudeM = kGpsUnknown;
    int32_t satellitesInUse = kGpsUnknown;
    // Dilution of precision.
    int32_t dilution = kGpsUnknown;
    // -1 not known yet, 0 no fix, 1 GPS fix, 2 differential fix; receivers
    // may send other values.
    int32_t fixQuality = -1;
    // UTC.
    int32_t hour = kGpsUnknown;
    int32_t minute = kGpsUnknown;
    int32_t second = kGpsUnknown;
    // Four digits.
    int32_t year = kGpsUnknown;
    int32_t month = kGpsUnknown;
    int32_t day = kGpsUnknown;
    // GetTickCountMs when the record was built; 0 in an empty record.
    int32_t tickMs = 0;

    friend bool operator==(const GpsFix&, const GpsFix&) = default;
};
static_assert(sizeof(GpsFix) == 15 * 4);

// The satellite systems a receiver may report. The values 1 to 6 are the
// system ids that NMEA 4.10 and later put into GSA and GSV; SBAS has none of
// its own there (receivers count it with GPS) and takes 7.
enum class GnssSystem : uint8_t {
    Gps = 1,
    Glonass = 2,
    Galileo = 3,
    BeiDou = 4,
    Qzss = 5,
    NavIC = 6,
    Sbas = 7,
};

// One slot of the receiver's satellite table (50 slots, each held by one
// satellite while the receiver reports it). The defaults are an empty slot.
struct GpsSatellite {
    // The satellite's number within its system (GPS PRN, GLONASS slot,
    // Galileo or BeiDou PRN, QZSS 1..10, SBAS PRN 120..158); -1: empty slot.
    int32_t prn = -1;
    // 0 when not known.
    int32_t snr = 0;
    // Degrees; -1 when not known.
    int32_t elevation = -1;
    int32_t azimuth = -1;
    uint8_t usedInFix = 0;
    GnssSystem system = GnssSystem::Gps;

    friend bool operator==(const GpsSatellite&, const GpsSatellite&) = default;
};

// What a reading thread or the port detector queues for the UI thread.
enum class GpsEventType : int32_t {
    // value 1 when the last prober of a round finished, 0 after the others.
    PortSearch = 0,
    // value: tick when queued, or -1 for a rejected sentence.
    Fix = 1,
    // value: number of satellites in view.
    Satellites = 2,
    // value 0 the active source ended, 1 data flows again, 2 no data for 10 s.
    SourceState = 3,
    // value 0: the sentence splitter dropped an over-long remainder.
    Overflow = 4,
};

struct GpsEvent {
    GpsEventType type = GpsEventType::Fix;
    int32_t value = 0;

    friend bool operator==(const GpsEvent&, const GpsEvent&) = default;
};
