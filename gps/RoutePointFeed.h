// The points of the route that the simulated GPS source walks, in millionths
// of a degree. The application's route point source implements it.
//
// Threads: the simulated source asks it on the thread that reads that source
// (the UI thread in the receiver); an implementation that is filled on
// another thread locks itself.
#pragma once

#include <cstdint>

class RoutePointFeed {
public:
    virtual ~RoutePointFeed() = default;
    // Moves to the next point; false when there is none (GetPoint must not
    // be called then).
    virtual bool Next() = 0;
    virtual void GetPoint(int32_t& x, int32_t& y) = 0;
    // Whether a walk is under way that may still yield points later.
    virtual bool IsStarted() = 0;
};
