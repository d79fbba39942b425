// The off-road route: straight lines between the route points, one leg
// each, measured in the MapObjectStore's coordinate system. As the vehicle
// moves, the current leg's segment is cut to run from the vehicle to the
// next route point, and the route moves on to the next leg once the vehicle
// is nearer its end than its start (or within 15 m of it); the last leg is
// never left.
//
// Threads: built by the calculation's start on the caller's thread, then
// used on the UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "mapdata/Route.h"

// A route point in degrees (x longitude, y latitude).
struct DegreePoint {
    double x = 0.0;
    double y = 0.0;
};

// The speed of a direct route: 3 km/h for vehicle 0 (pedestrian), 50 for
// any other.
int32_t DirectRouteSpeed(int vehicle);

class DirectSegment : public RouteSegment {
public:
    // Leg i: id, first node and object id i + 1, second node i + 2.
    DirectSegment(int32_t legIndex, int32_t speed);

    int64_t objectId = 0;
    int32_t id = 0;
    int32_t firstNode = 0;
    int32_t secondNode = 0;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t endX = 0;
    int32_t endY = 0;
    int32_t speed = 0;
    int32_t length = 0;

    int64_t GetObjectId() const override { return objectId; }
    int32_t GetEdgeId() const override { return id; }
    int32_t GetFirstNode() const override { return firstNode; }
    int32_t GetSecondNode() const override { return secondNode; }
    int32_t GetFirstX() const override { return startX; }
    int32_t GetFirstY() const override { return startY; }
    int32_t GetSecondX() const override { return endX; }
    int32_t GetSecondY() const override { return endY; }
    int32_t GetSpeed() const override { return speed; }
    // length * 36 / (speed * 10)
    int32_t GetTime() const override;
    int32_t GetLength() const override { return length; }
    int32_t GetKind() const override { return 0; }
    bool IsDirectionAllowed() const override { return true; }
    bool IsTwoWay() const override { return true; }
    bool HasFlag200() const override { return false; }
    bool HasFlag40() const override { return false; }
};

class DirectLeg : public RouteLeg {
public:
    // From one route point to the next (degrees), as leg `index`.
    DirectLeg(const DegreePoint& from, const DegreePoint& to, int32_t index, int32_t speed);

    int32_t GetSegmentCount() const override { return 1; }
    // The one segment, whatever the index.
    const RouteSegment* GetSegment(int32_t) const override { return &segment_; }
    int32_t GetTime() const override { return time_; }
    int32_t GetLength() const override { return length_; }
    void EraseFront(int32_t) override {}
    Rect GetBounds() const override { return bounds_; }

    // The segment now starts at (x, y) (units): its length, the leg's
    // bounds (the segment's box widened by its height across and its width
    // up and down), length, time and a geometry with a point every 5 km.
    void SetStart(int32_t x, int32_t y);
    // Everything but the bounds to 0 (a leg passed by).
    void Clear();
    const DirectSegment& Segment() const { return segment_; }

private:
    DirectSegment segment_;
    Rect bounds_;
    int32_t length_ = 0;
    int32_t time_ = 0;
};

class DirectRoutePart : public RoutePart {
public:
    DirectRoutePart(const std::vector<DegreePoint>& points, int32_t speed);

    // Replaces the list's elements by one copy of the segment (its kind as
    // type, no geometry). Always true.
    bool GetJunctionBranches(const RouteSegment& segment,
                             std::vector<std::unique_ptr<RouteSegment>>& out,
                             MapObjectSource* roads) override;

    // Moves the current leg on as the vehicle passes its end, then starts
    // it at the vehicle (units).
    void Advance(int32_t x, int32_t y);
    int32_t CurrentLeg() const { return current_; }
    // The sums of the legs when the part was made.
    int32_t TotalTime() const { return totalTime_; }
    int32_t TotalLength() const { return totalLength_; }

private:
    int32_t current_ = 0;
    int32_t totalTime_ = 0;
    int32_t totalLength_ = 0;
};

class DirectRoute : public Route {
public:
    // One part over the points, at the vehicle's speed.
    DirectRoute(const std::vector<DegreePoint>& points, int vehicle);
    void UpdatePosition(float longitude, float latitude) override;
};
