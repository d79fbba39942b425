// What the map view and the map follower need of the GPS receiver, the
// navigation controller and the heading smoother, which live in folders
// above the map screen and implement these there. UI thread only.
#pragma once

#include <cstdint>

// The receiver's latest fix as the map screen uses it.
class VehicleSource {
public:
    virtual ~VehicleSource() = default;
    // Millionths of a degree and the course in degrees clockwise from north;
    // false while there is no position.
    virtual bool GetPosition(int32_t& x, int32_t& y, int32_t& course) const = 0;
    // Degrees clockwise from north.
    virtual int32_t Heading() const = 0;
    virtual bool IsStandingStill() const = 0;
};

// The navigation controller's state (7 and 8 while guiding).
class NavigationStateSource {
public:
    virtual ~NavigationStateSource() = default;
    virtual int32_t State() const = 0;
};

// Turns the shown heading towards the course a step at a time.
class HeadingFilter {
public:
    virtual ~HeadingFilter() = default;
    virtual void Reset() = 0;
    // Any whole number of degrees; brought into 0..359.
    virtual void Add(int32_t course) = 0;
    // The next heading to show, 0..359.
    virtual int32_t Get() = 0;
};
