// What the guidance arrows read of the guidance state: the next two
// manoeuvres and where the vehicle stands on the route, as route cursor
// positions. The navigation code implements it over its route progress;
// the map rendering code sees nothing else of navigation. UI thread only.
#pragma once

#include <cstdint>

#include "mapdata/ObjectCursor.h"

// One manoeuvre: its code (1 straight on, 100 / -100 turn right / left,
// 102 / -102 keep right / left, 2 enter a roundabout, 3..10 take roundabout
// exit 1..8, 15 and 16 turn back; others have no arrow) and the segment after
// which it happens.
struct GuidanceManeuver {
    int32_t code = 0;
    CursorPosition position;
};

class GuidanceState {
public:
    virtual ~GuidanceState() = default;
    // False (out untouched) when there is no such manoeuvre.
    virtual bool NextManeuver(GuidanceManeuver& out) const = 0;
    virtual bool SecondManeuver(GuidanceManeuver& out) const = 0;
    // The segment under the vehicle; group -1 when it is unknown.
    virtual CursorPosition CurrentPosition() const = 0;
};
