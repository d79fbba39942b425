/*
 * Steps through a route point by point: an ObjectCursor selects the object, geometry_ holds that
 * object's shape and pointIndex_ the point within it. SetSource must supply a cursor before Next
 * or SeekNearestSegment can succeed. Next moves within the shape and, past its end, on to the next
 * object; the getters convert the current point when asked.
 */
#include "mapdata/RoutePointWalker.h"

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/GeometryMeasurements.h"

RoutePointWalker::~RoutePointWalker() = default;

void RoutePointWalker::SetSource(Route* results, RoadAttributeCache* layer) {
    geometry_.reset();
    cursor_.reset();
    hold_ = false;
    cs_ = nullptr;
    pointIndex_ = -1;
    if (results == nullptr || layer == nullptr) return;
    cursor_ = std::make_unique<ObjectCursor>();
    cursor_->Init(results, layer);
}

// Needs a cursor. False means that the cursor ran past the route or that its object has no
// geometry; in the second case the cursor stays valid, and a later Next can go on behind that
// object.
bool RoutePointWalker::NextObject() {
    geometry_.reset();
    if (!hold_) cursor_->Next();
    if (!cursor_->IsValid()) return false;
    geometry_ = cursor_->CurrentGeometry();
    return geometry_ != nullptr;
}

bool RoutePointWalker::Advance() {
    if (!hold_) ++pointIndex_;
    // Loops because an object with fewer than two points has no index 1 and is passed over.
    // Objects of 3 and 4 points give the indexes 0, 1, 2, then 1, 2, 3.
    while (geometry_ == nullptr || pointIndex_ >= geometry_->PointCount()) {
        // The first point of the next object is where this one ended.
        pointIndex_ = 1;
        if (!NextObject()) return false;
    }
    return true;
}

bool RoutePointWalker::Next() {
    if (cursor_ == nullptr || !cursor_->IsValid()) return false;
    if (geometry_ != nullptr && pointIndex_ != -1) return Advance();

    // Not started, or stopped on an object without a geometry: start on the
    // first point of the object under the cursor (the next one when stopped).
    ObjectCursor next(*cursor_);
    if (pointIndex_ != -1) next.Next();
    // The step was made on a copy, so the walk keeps its own cursor when no object follows.
    if (next.CurrentMapObject() == nullptr) return false;
    *cursor_ = next;
    pointIndex_ = 0;
    geometry_ = cursor_->CurrentGeometry();
    return geometry_ != nullptr;
}

bool RoutePointWalker::HasPoint() const {
    return geometry_ != nullptr && pointIndex_ >= 0 && pointIndex_ < geometry_->PointCount() &&
           LayerCoordinateSystem() != nullptr;
}

const CoordinateSystem* RoutePointWalker::LayerCoordinateSystem() const {
    if (cursor_ == nullptr || cursor_->Owner() == nullptr) return nullptr;
    return cursor_->Owner()->GetCoordinateSystem();
}

void RoutePointWalker::GetPointDegrees(double& x, double& y) const {
    if (!HasPoint()) {
        x = 0.0;
        y = 0.0;
        return;
    }
    const CoordinateSystem& cs = *LayerCoordinateSystem();
    x = cs.ToDegrees(geometry_->X(pointIndex_));
    y = cs.ToDegrees(geometry_->Y(pointIndex_));
}

void RoutePointWalker::GetPoint(int32_t& x, int32_t& y) const {
    double dx = 0.0;
    double dy = 0.0;
    GetPointDegrees(dx, dy);
    x = int32_t(dx * 1000000);
    y = int32_t(dy * 1000000);
}

bool RoutePointWalker::SeekNearestSegment(const CursorPosition& position, double x, double y) {
    geometry_.reset();
    hold_ = false;
    if (cursor_ == nullptr || cursor_->Seek(position) == 0) return false;
    cs_ = LayerCoordinateSystem();
    geometry_ = cursor_->CurrentGeometry();
    if (geometry_ == nullptr || cs_ == nullptr) return false;

    const int32_t ux = cs_->ToUnits(x);
    const int32_t uy = cs_->ToUnits(y);
    const Geometry& g = *geometry_;
    pointIndex_ = 0;
    // Without a segment the walk rests on index 0, and the following Next leaves the object.
    if (g.PointCount() < 2) return true;
    int32_t qx = 0;
    int32_t qy = 0;
    int32_t best = ProjectOnSegment(*cs_, g.X(0), g.Y(0), g.X(1), g.Y(1), ux, uy, qx, qy);
    for (int32_t i = 2; i < g.PointCount(); ++i) {
        const int32_t d =
            ProjectOnSegment(*cs_, g.X(i - 1), g.Y(i - 1), g.X(i), g.Y(i), ux, uy, qx, qy);
        // Distances 5, 3, 3 leave pointIndex_ at 1: the equal third one does not replace the
        // second, and Next then moves to point 2.
        if (d < best) {
            pointIndex_ = i - 1;
            best = d;
        }
    }
    return true;
}
