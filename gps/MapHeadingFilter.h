// The heading smoother as the map follower turns the map with it (15-degree
// steps). UI thread only.
#pragma once

#include "gps/HeadingSmoother.h"
#include "mapscreen/VehicleSources.h"

class MapHeadingFilter : public HeadingFilter {
public:
    static constexpr int kStep = 15;

    void Reset() override { smoother_.Reset(); }
    void Add(int32_t course) override { smoother_.SetTarget(course); }
    int32_t Get() override { return smoother_.Step(); }

private:
    HeadingSmoother smoother_{kStep};
};
