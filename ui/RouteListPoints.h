// The route's points as the route list reads them: start, via points in
// order, destination. The navigation controller, which lives above the
// toolkit, provides them; tests hand in plain data. UI thread only.
#pragma once

#include <cstdint>

#include "base/Location.h"

class RouteListPoints {
public:
    virtual ~RouteListPoints() = default;
    virtual const Location& GetStart() const = 0;
    virtual const Location& GetDestination() const = 0;
    virtual int32_t ViaPointCount() const = 0;
    // Index 0 .. ViaPointCount() - 1.
    virtual const Location& GetViaPoint(int32_t index) const = 0;
};
