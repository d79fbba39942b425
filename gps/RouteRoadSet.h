// The roads of the calculated route near the vehicle, which the map matcher
// prefers. This is the one place where positioning reads the route itself:
// MatchRoute carries the route, the navigation controller's road cache and
// the two values of the route's calculation request that positioning needs,
// and everything else in positioning passes a MatchRoute along unopened.
//
// Threads: no lock; the UI thread only.
#pragma once

#include <cstdint>
#include <set>

#include "gps/RoutePointFeed.h"

class Route;
class RoadAttributeCache;

// Vehicle profiles and route types of a route's calculation request, as far
// as positioning tells them apart.
inline constexpr int32_t kRouteVehiclePedestrian = 0;
inline constexpr int32_t kRouteVehicleCar = 1;
inline constexpr int32_t kRouteTypeOffRoad = 3;

struct MatchRoute {
    // Not owned; null when there is no route.
    Route* route = nullptr;
    RoadAttributeCache* roads = nullptr;
    int32_t vehicle = kRouteVehicleCar;
    int32_t routeType = 0;

    bool IsSet() const { return route != nullptr; }
};

// What the simulated GPS source walks: the points of a route. The
// application implements it over its route point source.
class SimulationRoute : public RoutePointFeed {
public:
    // Starts a walk over the route's points; an empty record drops the walk.
    virtual void SetRoute(const MatchRoute& route) = 0;
};

class RouteRoadSet {
public:
    // Takes the route (an empty record for none) and empties the set.
    void SetRoute(const MatchRoute& route);
    void SetRadius(int32_t metres) { radiusM_ = metres; }
    // With a route and its road cache, unless the route is off-road: the set
    // becomes the route's roads whose bounds meet the box of the radius
    // around (longitude, latitude) in degrees. Otherwise the set stays.
    void Update(double longitude, double latitude);
    bool Contains(int64_t roadId) const { return ids_.count(roadId) != 0; }
    const std::set<int64_t>& Ids() const { return ids_; }

private:
    MatchRoute route_;
    std::set<int64_t> ids_;
    int32_t radiusM_ = 100;
};

// Half the width and height in degrees of the box of `radiusM` metres
// around a position, measured over 0.001 degree steps.
void RadiusBoxDegrees(double longitude, double latitude, int32_t radiusM, double& dx, double& dy);
