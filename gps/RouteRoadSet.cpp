/*
 * Rebuilds the set of route road ids at each update from those a cursor over the route finds in a
 * box around the position.
 */
#include "gps/RouteRoadSet.h"

#include <vector>

#include "mapdata/Geodesic.h"
#include "mapdata/ObjectCursor.h"
#include "mapdata/Route.h"

void RadiusBoxDegrees(double longitude, double latitude, int32_t radiusM, double& dx, double& dy) {
    // Longitude degrees shrink towards the poles, so each axis is measured separately: if 0.001
    // degree spans 111 m, 100 m gives about 0.0009 degrees.
    dx = radiusM / HaversineDistance(longitude, latitude, longitude + 0.001, latitude) * 0.001;
    dy = radiusM / HaversineDistance(longitude, latitude, longitude, latitude + 0.001) * 0.001;
}

void RouteRoadSet::SetRoute(const MatchRoute& route) {
    // Only the pointers are copied; the route and cache must outlive their use in Update.
    route_ = route;
    ids_.clear();
}

void RouteRoadSet::Update(double longitude, double latitude) {
    if (route_.route == nullptr || route_.roads == nullptr) return;
    if (route_.routeType == kRouteTypeOffRoad) return;
    ids_.clear();
    double dx = 0;
    double dy = 0;
    RadiusBoxDegrees(longitude, latitude, radiusM_, dx, dy);
    ObjectCursor cursor;
    cursor.Init(route_.route, route_.roads);
    std::vector<int64_t> ids;
    cursor.CollectRoadRecordsInRect(longitude, latitude, dx, dy, ids);
    ids_.insert(ids.begin(), ids.end());
}
