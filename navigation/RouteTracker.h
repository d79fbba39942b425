// Locates the vehicle on a calculated route and keeps the route progress up
// to date: which segment the vehicle is on (looking at most three segments
// ahead of the last one, two when the next manoeuvre is far), the next two
// manoeuvres as the finder walks them, the remaining way and time to the
// next manoeuvre, the next via point and the destination (the via and
// destination sums are kept incrementally while the manoeuvre stays the
// same), the bearing towards the end of the manoeuvre's leg, the point of
// the route nearest to the vehicle and how far the nearest road is. It
// reports no errors: a segment that cannot be measured leaves the progress
// as it was.
//
// UI thread only; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "navigation/ManeuverFinder.h"
#include "navigation/RouteGuidance.h"
#include "navigation/RouteProgress.h"
#include "navigation/RouteWalker.h"

class Geometry;
class MapObjectSource;
class Route;
class RouteLeg;
class RoutePart;
class RouteSegment;

// What the tracker needs to know of the request that made the route.
struct TrackedRouteKind {
    int32_t vehicle = 1;    // 0 pedestrian, 1 car, 5 the fast fixed-speed vehicle
    int32_t routeType = 1;  // 3 off-road
};

class RouteTracker {
public:
    static constexpr int32_t kStepBudget = 15;
    static constexpr int32_t kCacheSize = 40;
    static constexpr int32_t kNoSpeed = 0;

    // The route and the road layer are borrowed and must outlive the
    // tracker; `roads` (the map's "drogi_wszystkie", may be null) gives the
    // road shapes and the nearest-road check.
    RouteTracker(Route& route, MapObjectSource* roads, const GuidanceValues& values,
                 TrackedRouteKind kind);
    RouteTracker(const RouteTracker&) = delete;
    RouteTracker& operator=(const RouteTracker&) = delete;

    // Locates the vehicle (degrees, heading in whole degrees counter-clockwise
    // from east) and updates `progress`; answers the metres from the start of
    // the vehicle's segment to the vehicle (the previous answer when a
    // segment cannot be measured). A progress asking for a reset is restarted
    // from the route's beginning first.
    int32_t Update(double longitude, double latitude, int32_t heading, RouteProgress& progress);
    // Restarts the progress from the route's start: both manoeuvres found
    // afresh from {0, 0, 0}, the whole route ahead.
    void ResetProgress(RouteProgress& progress);

    // The point `metres` further along the route from where the last update
    // placed the vehicle, never past the next manoeuvre: degrees, and the
    // route's heading there (degrees counter-clockwise from east). False
    // before the first update, on an off-road route, or when a road shape
    // on the way cannot be had.
    bool PointAlong(const RouteProgress& progress, int32_t metres, double& longitude,
                    double& latitude, int32_t& heading);
    // The next update looks for the vehicle along the route from some way
    // behind its last place to far ahead of it, not only just ahead: after
    // a time without a fix the vehicle may be anywhere along it.
    void Relocate() { relocate_ = true; }

    // Metres from the vehicle to the route at the last update, and that point
    // of the route in degrees.
    int32_t GetRouteDistance(double& longitude, double& latitude) const;
    // The last nearest-road result (25, 50, 100, 200, or one less than one of
    // these when many roads are near), and where the vehicle was then.
    int32_t GetRoadDistance(double& longitude, double& latitude) const;
    // The legs ahead of the one in which the walk to the next manoeuvre
    // started: the via points still to come.
    int32_t LegsAhead(const RouteProgress& progress) const;

    // Fixed speed in km/h for time estimates: 6 for pedestrians, 200 for
    // vehicle 5, else kNoSpeed (segments report their own times).
    static int32_t FixedSpeed(int32_t vehicle);

    const Route& GetRoute() const { return route_; }
    const TrackedRouteKind& Kind() const { return kind_; }

private:
    // Manoeuvre at p into the first free slot of the progress; false when
    // none was found.
    bool ManeuverUpdate(const RoutePosition& p, RouteProgress& progress);
    // The road shape of a segment, oriented in travel direction; `own` holds
    // a copy when one had to be made. Null when none can be had.
    const Geometry* ShapeOf(const RouteSegment& s, std::unique_ptr<Geometry>& own);
    // Metres from (x, y) to the segment's road shape; -1 without one.
    int32_t DistanceToSegment(const RoutePosition& p, int32_t x, int32_t y);
    void NearestRoadCheck(double longitude, double latitude);
    void UpdateBearing(int32_t x, int32_t y, int32_t heading, RouteProgress& progress) const;
    // The maneuver's distance, time and the via and destination sums; the
    // manoeuvre's time comes in tenths (MeasureOnSegment) and leaves in
    // seconds.
    void Sums(const RoutePosition& b, ManeuverInfo& n, RouteProgress& progress);
    // Returns false when the segment has no shape (the distances stay).
    bool MeasureOnSegment(const RoutePosition& b, int32_t x, int32_t y, double longitude,
                          double latitude, ManeuverInfo& n, RouteProgress& progress);
    // Tenths of a second at the segment's speed (or the fixed speed).
    int32_t TenthsOf(int32_t metres, const RouteSegment& s) const;
    int32_t SegmentTenths(const RouteSegment& s) const;
    int32_t LegTenths(const RouteLeg& leg) const;
    int32_t PartTenths(const RoutePart& part) const;
    void FirstRoutePoint();
    // The position of the route's segment nearest to (x, y) from
    // kRelocateBackM behind `p` to kRelocateAheadM ahead; `p` when none
    // can be measured.
    RoutePosition Nearest(const RoutePosition& p, int32_t x, int32_t y);

    Route& route_;
    TrackedRouteKind kind_;
    int32_t speed_;
    RouteGuidance guidance_;
    RoadElementCache cache_;
    RouteWalker walker_;
    ManeuverFinder finder_;

    double routeLon_ = 0.0;
    double routeLat_ = 0.0;
    int32_t routeDistance_ = 0;
    double roadLon_ = 0.0;
    double roadLat_ = 0.0;
    int32_t roadDistance_ = 0;
    int32_t cachedToViaM_ = -1;
    int32_t cachedToViaS_ = -1;
    int32_t cachedViaToDestM_ = -1;
    int32_t cachedViaToDestS_ = -1;
    RoutePosition cached_{-1, -1, -1};
    bool nearEnd_ = false;
    bool relocate_ = false;
};
