// Where the vehicle stands on the route and what comes next: `ManeuverInfo`
// describes one manoeuvre as the route walker finds it, `RouteProgress` the
// vehicle's position with the next two manoeuvres, as the voice guidance,
// the panels and the arrow read them. Plain values; the UI thread fills and
// reads them.
#pragma once

#include <compare>
#include <cstdint>

#include "navigation/ManeuverOutlook.h"

// A place on the route: part, leg and segment index, ordered in that order.
// Part -1 lies past the end of the route.
struct RoutePosition {
    int32_t part = 0;
    int32_t leg = 0;
    int32_t segment = 0;

    friend auto operator<=>(const RoutePosition&, const RoutePosition&) = default;
};

// Sides of traffic (and so of a roundabout's turning).
inline constexpr int32_t kSideLeft = 0;   // traffic keeps left, roundabouts clockwise
inline constexpr int32_t kSideRight = 1;  // traffic keeps right, roundabouts anticlockwise
inline constexpr int32_t kSideUnknown = 2;

struct ManeuverInfo {
    int32_t code = 0;       // maneuver:: in navigation/VoicePrompts.h
    int32_t distanceM = 0;  // to the manoeuvre: from the walk's start, then from the vehicle
    int32_t legM = 0;       // from the previous manoeuvre (or the walk's start)
    int32_t timeS = 0;
    int32_t legTimeS = 0;
    int32_t side = kSideUnknown;
    RoutePosition start;     // where the leg begins
    RoutePosition maneuver;  // the segment after which the manoeuvre happens
    int64_t nameId = 0;      // of the road after the manoeuvre; 0 for none
    uint8_t mainRoad = 0;    // 1 on a road of category 1 to 3
    // The junction (map units, the end of the manoeuvre's segment), which
    // names the manoeuvre across recalculations; 0, 0 when not known.
    int32_t atX = 0;
    int32_t atY = 0;

    void Assign(const ManeuverInfo& other) { *this = other; }
    // Every field back to 0 but the side and the main-road flag.
    void Clear();

    friend bool operator==(const ManeuverInfo&, const ManeuverInfo&) = default;
};

class RouteProgress {
public:
    // Both sides unknown, then Reset.
    RouteProgress() { Reset(); }

    // Clears both manoeuvres and every position, distance and time; bearing
    // -1, mode 0, reset request 1.
    void Reset();
    void ClearNextManeuver();
    void ClearSecondManeuver();
    // 0 with the manoeuvre copied into `out`; -1 (out untouched) when the
    // progress holds none or out is null.
    int GetNextManeuver(ManeuverInfo* out) const;
    int GetSecondManeuver(ManeuverInfo* out) const;
    // What the voice reads: a next manoeuvre the progress does not hold reads
    // as all zero, a missing second one as code -1.
    ManeuverOutlook Outlook() const;

    ManeuverInfo next;
    ManeuverInfo second;
    uint8_t nextValid = 0;
    uint8_t secondValid = 0;
    RoutePosition position;
    int32_t segmentDistanceM = 0;
    int32_t destinationM = 0;
    int32_t routeM = 0;
    int32_t viaPointM = 0;
    int32_t destinationS = 0;
    int32_t routeS = 0;
    int32_t viaPointS = 0;
    int32_t bearing = -1;
    int32_t mode = 0;
    int32_t resetRequest = 1;
};
