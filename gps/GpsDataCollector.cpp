/*
 * Visitor that copies a parser's results and records in the kind which of them are current. The
 * parser's Accept calls the matching Visit, and a framed parser is read through its inner NMEA
 * parser.
 */
#include "gps/GpsDataCollector.h"

#include "gps/CaretSentenceParser.h"
#include "gps/FramedNmeaParser.h"
#include "platform/clock.h"

void GpsDataCollector::Take(const NmeaParser& parser) {
    switch (parser.Kind()) {
        case ResultKind::Fix:
            fix_ = parser.Fix();
            kind_ = Kind::Fix;
            break;
        case ResultKind::SatellitesInView:
            satellites_ = parser.Satellites();
            kind_ = Kind::Satellites;
            break;
        case ResultKind::FixAndSatellitesUsed:
            fix_ = parser.Fix();
            used_ = parser.UsedSatellites();
            kind_ = Kind::FixAndUsed;
            break;
        // Only the kind is reset; the older fix and lists remain, so readers must check Collected
        // first.
        default:
            kind_ = Kind::Nothing;
            break;
    }
}

void GpsDataCollector::Visit(NmeaParser& parser) { Take(parser); }

void GpsDataCollector::Visit(FramedNmeaParser& parser) { Take(parser.Inner()); }

void GpsDataCollector::Visit(CaretSentenceParser& parser) {
    kind_ = Kind::Fix;
    // Starting from a fresh fix keeps fields of an earlier NMEA sentence from showing through.
    fix_ = GpsFix{};
    fix_.longitude = parser.Longitude();
    fix_.latitude = parser.Latitude();
    fix_.speedKmh = parser.SpeedKmh();
    fix_.courseDeg = parser.CourseDeg();
    fix_.satellitesInUse = 5;
    fix_.dilution = 2;
    fix_.tickMs = static_cast<int32_t>(GetTickCountMs());
    // With either coordinate unknown the quality keeps its default.
    if (fix_.longitude != kGpsUnknown && fix_.latitude != kGpsUnknown) fix_.fixQuality = 1;
}
