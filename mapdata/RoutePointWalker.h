#pragma once

#include <cstdint>
#include <memory>

#include "mapdata/Geometry.h"
#include "mapdata/ObjectCursor.h"

class CoordinateSystem;

// Walks the points of the route's objects one after another, object by object
// through an ObjectCursor. After the first object, each object's first point
// is skipped: it repeats the last point of the object before. No lock: the
// owner serialises its use.
class RoutePointWalker {
public:
    RoutePointWalker() = default;
    ~RoutePointWalker();
    RoutePointWalker(const RoutePointWalker&) = delete;
    RoutePointWalker& operator=(const RoutePointWalker&) = delete;

    // Drops the walk; with both given, starts a new one before the first point
    // of the route's first object.
    void SetSource(Route* results, RoadAttributeCache* layer);
    // Moves to the next point; false at the end of the route or without one.
    bool Next();
    // The current point in millionths of a degree, truncated toward zero.
    void GetPoint(int32_t& x, int32_t& y) const;
    // The current point in degrees.
    void GetPointDegrees(double& x, double& y) const;
    // Puts the walk on the object at the position, at the start of its
    // segment nearest to (x, y) in degrees (the first one on a tie), so that
    // the next Next moves to that segment's end. False when the position or
    // the object's geometry is not available.
    bool SeekNearestSegment(const CursorPosition& position, double x, double y);

    // While held, the walk stays on its point and object.
    bool IsHeld() const { return hold_; }
    int32_t PointIndex() const { return pointIndex_; }
    const ObjectCursor* Cursor() const { return cursor_.get(); }

private:
    bool NextObject();
    bool Advance();
    const CoordinateSystem* LayerCoordinateSystem() const;
    bool HasPoint() const;

    bool hold_ = false;
    std::unique_ptr<ObjectCursor> cursor_;
    int32_t pointIndex_ = -1;
    const CoordinateSystem* cs_ = nullptr;
    std::unique_ptr<Geometry> geometry_;
};
