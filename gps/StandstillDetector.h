// Decides whether the vehicle stands still, so that the receiver can report
// speed 0 instead of the wandering of a standing GPS. Below 15 km/h, when the
// new position and the three kept ones all lie within 100 units (sum of the
// coordinate differences) of the oldest kept one, the vehicle stands; two
// more far positions than near ones end the standstill.
//
// It starts standing, with an empty window, so that the first real position
// ends that state at once.
//
// Threads: no lock; the receiver's thread only.
#pragma once

#include "mapdata/PointBuffer.h"

class StandstillDetector {
public:
    StandstillDetector();

    // Takes a position (coordinate units) and the speed in km/h; answers
    // whether the position is near the oldest kept one.
    bool Update(double x, double y, int speedKmh);
    // Standing, with the window emptied (the receiver calls it when the fix
    // is lost).
    void Reset();

    bool Standing() const { return standing_; }

private:
    static constexpr int kWindow = 3;
    static constexpr int kOutliersToEnd = 2;
    static constexpr int kSlowKmh = 15;

    bool IsNearFirst(const PointD& p) const;
    void Push(const PointD& p);

    PointD window_[kWindow];
    double threshold_ = 100.0;
    bool standing_ = true;
    int counter_ = 0;
};
