// The route points the GPS receiver's simulated source walks: the route
// point source of the calculated route, set up from the route the
// navigation hands the receiver.
//
// Threads: as RoutePointSource (every read holds its lock; SetRoute runs on
// the UI thread while the simulation is stopped or being started).
#pragma once

#include "app/RoutePointSource.h"
#include "base/CriticalSection.h"
#include "gps/RouteRoadSet.h"

class RouteSimulationPoints : public SimulationRoute {
public:
    RouteSimulationPoints() : source_(new CriticalSection) {}

    bool Next() override { return source_.Next(); }
    void GetPoint(int32_t& x, int32_t& y) override { source_.GetPoint(x, y); }
    bool IsStarted() override { return source_.IsStarted(); }
    void SetRoute(const MatchRoute& route) override {
        source_.Walker().SetSource(route.route, route.roads);
    }

private:
    RoutePointSource source_;
};
