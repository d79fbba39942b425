// What the navigation controller and the navigation panels ask of the rest
// of the program: the GPS receiver's latest position, course, speed, port
// and fix state, its zone clock and its map matching, the texts of the
// language package, the skin's images and the modal message. The program
// answers it over its receiver and skin (app/); tests script it. Every answer
// has a harmless default, so an environment need only override what it has.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

class BitmapHandle;

class NaviEnvironment {
public:
    virtual ~NaviEnvironment() = default;

    // The receiver's position in millionths of a degree.
    virtual int32_t GpsLongitude() const { return 0; }
    virtual int32_t GpsLatitude() const { return 0; }
    // Compass degrees (0 north, clockwise).
    virtual int32_t GpsCourse() const { return 0; }
    virtual int32_t GpsSpeedKmh() const { return 0; }
    virtual bool GpsPortOpen() const { return false; }
    // 1 or 2 when the receiver has a fix.
    virtual int32_t GpsFixState() const { return 0; }
    // Whether the clock was set from a GPS date; only then is the zone time
    // worth reading.
    virtual bool GpsClockSet() const { return false; }
    virtual void GpsZoneTime(platform::SystemTime& out) { out = platform::SystemTime(); }
    // Points the receiver's map matching at the current map; in car mode it
    // respects one-way roads.
    virtual void SetMatchingMap(bool /*carMode*/) {}

    // The text of a UI text id; empty when there is none.
    virtual std::string Text(int32_t /*id*/) { return std::string(); }
    // The skin image of the id into `out`; empty when there is none.
    virtual void Image(BitmapHandle& /*out*/, int32_t /*id*/) {}
    // A modal message (UI text ids, -1 for none); its end code.
    virtual int ShowMessage(int /*text*/, int /*button1*/, int /*button2*/, int /*caption*/,
                            int /*option*/, bool /*icon*/) {
        return 0;
    }
};
