/*
 * Walks the segments of a route as one sequence across parts and legs, and finds the road behind
 * the current segment. The position is a triple of group, set and index, which count parts, legs
 * and segments. Init supplies the route and the road cache and rewinds; the seeking and stepping
 * methods then move the position or invalidate it. The Current methods resolve it again on every
 * call, going from segment to road record to shape. CollectRoadRecordsInRect ignores the position
 * and searches the whole route.
 */
#include "mapdata/ObjectCursor.h"

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/MapObjectSource.h"

namespace {

// The point of the segment at which its road is looked up, as a rectangle:
// the first point, or the second when the first node is missing.
Rect EntryRect(const RouteSegment& e) {
    if (e.HasFlag200() && e.GetFirstNode() == 0) {
        return {e.GetSecondX(), e.GetSecondY(), e.GetSecondX(), e.GetSecondY()};
    }
    return {e.GetFirstX(), e.GetFirstY(), e.GetFirstX(), e.GetFirstY()};
}

Rect ElementBounds(const RouteSegment& e) {
    // Spans the two end points only, not the shape between them. Normalize is needed because a
    // segment may run towards smaller coordinates.
    Rect r{e.GetFirstX(), e.GetFirstY(), e.GetSecondX(), e.GetSecondY()};
    r.Normalize();
    return r;
}

bool FirstPointIs(const Geometry& g, int32_t x, int32_t y) {
    return g.PointCount() > 0 && g.X(0) == x && g.Y(0) == y;
}

bool LastPointIs(const Geometry& g, int32_t x, int32_t y) {
    const int32_t n = g.PointCount();
    return n > 0 && g.X(n - 1) == x && g.Y(n - 1) == y;
}

}  // namespace

void ObjectCursor::Init(Route* container, RoadAttributeCache* owner) {
    container_ = container;
    owner_ = owner;
    Invalidate();
    Rewind();
}

const RoutePart* ObjectCursor::Group(int32_t g) const { return container_->PartAt(g); }

// Checks neither index, so callers must have established that the part and the leg exist.
int32_t ObjectCursor::SetSize(int32_t g, int32_t s) const {
    return Group(g)->LegAt(s)->GetSegmentCount();
}

int ObjectCursor::Rewind() {
    if (container_ == nullptr || container_->PartCount() == 0 || Group(0)->LegCount() == 0) {
        Invalidate();
        return 0;
    }
    position_ = {0, 0, 0};
    return 1;
}

int ObjectCursor::SeekLast() {
    Invalidate();
    if (container_ == nullptr || container_->PartCount() == 0) return 0;
    const int32_t g = container_->PartCount() - 1;
    const int32_t sets = Group(g)->LegCount();
    if (sets == 0) return 0;
    const int32_t count = SetSize(g, sets - 1);
    if (count == 0) return 0;
    position_ = {g, sets - 1, count - 1};
    return 1;
}

int ObjectCursor::Seek(const CursorPosition& p) {
    // Invalidated first, so every failed check below leaves the cursor invalid rather than at its
    // old place.
    Invalidate();
    if (container_ == nullptr || p.group < 0 || p.set < 0 || p.index < 0) return 0;
    if (p.group >= container_->PartCount()) return 0;
    if (p.set >= Group(p.group)->LegCount()) return 0;
    if (p.index >= SetSize(p.group, p.set)) return 0;
    position_ = p;
    return 1;
}

void ObjectCursor::Advance(int32_t n) {
    if (n < 0) {
        // Negating INT32_MIN would overflow, so that one value is clamped to INT32_MAX.
        Retreat(n == INT32_MIN ? INT32_MAX : -n);
        return;
    }
    if (!IsValid()) return;
    // 64 bits keep p.index + left from overflowing when n is near INT32_MAX.
    int64_t left = n;
    CursorPosition& p = position_;
    // An empty set holds no element to stand on, so it is passed over even
    // when the steps are used up.
    while (left > 0 || SetSize(p.group, p.set) == 0) {
        const int32_t size = SetSize(p.group, p.set);
        if (p.index + left < size) {
            p.index += int32_t(left);
            return;
        }
        // Moving to the start of the next set uses up the rest of this one. With sets of 3, 0 and
        // 2 segments, 3 steps from index 1 of the first leave 1 step, the empty set takes none,
        // and the cursor ends at index 1 of the last.
        left -= size - p.index;
        if (p.set + 1 < Group(p.group)->LegCount()) {
            ++p.set;
        } else {
            int32_t g = p.group + 1;
            while (g < container_->PartCount() && Group(g)->LegCount() == 0) ++g;
            // Running off the end invalidates the cursor instead of stopping at the last segment,
            // so a later Retreat cannot bring it back.
            if (g >= container_->PartCount()) {
                Invalidate();
                return;
            }
            p.group = g;
            p.set = 0;
        }
        p.index = 0;
    }
}

void ObjectCursor::Retreat(int32_t n) {
    if (n < 0) {
        Advance(n == INT32_MIN ? INT32_MAX : -n);
        return;
    }
    if (!IsValid()) return;
    int64_t left = n;
    CursorPosition& p = position_;
    while (left > 0 || p.index < 0) {
        if (p.index - left >= 0) {
            p.index -= int32_t(left);
            return;
        }
        // Reaching the last segment of the previous set takes index + 1 steps: from index 1 with 3
        // to go, 1 is left.
        left -= p.index + 1;
        if (p.set > 0) {
            --p.set;
        } else {
            int32_t g = p.group - 1;
            while (g >= 0 && Group(g)->LegCount() == 0) --g;
            if (g < 0) {
                Invalidate();
                return;
            }
            p.group = g;
            p.set = Group(g)->LegCount() - 1;
        }
        // An empty set gives -1 here, which keeps the loop going even when no steps are left.
        p.index = SetSize(p.group, p.set) - 1;
    }
}

ObjectCursor ObjectCursor::PostIncrement() {
    ObjectCursor before(*this);
    Next();
    return before;
}

ObjectCursor ObjectCursor::PostDecrement() {
    ObjectCursor before(*this);
    Prev();
    return before;
}

int32_t ObjectCursor::CurrentSetSize() const {
    if (!IsValid()) return 0;
    return SetSize(position_.group, position_.set);
}

const RouteSegment* ObjectCursor::CurrentMapObject() const {
    if (!IsValid()) return nullptr;
    const RouteLeg* leg = Group(position_.group)->LegAt(position_.set);
    // A valid position may have no segment under it, as Rewind accepts a first leg that is empty.
    if (position_.index < 0 || position_.index >= leg->GetSegmentCount()) return nullptr;
    return leg->GetSegment(position_.index);
}

const RoadAttributes* ObjectCursor::RecordOf(const RouteSegment& segment) const {
    // Uses owner_ unchecked; callers test it for null first.
    return owner_->Get(segment.GetEdgeId(), EntryRect(segment));
}

const RoadAttributes* ObjectCursor::CurrentRoadRecord() const {
    if (owner_ == nullptr) return nullptr;
    const RouteSegment* element = CurrentMapObject();
    if (element == nullptr) return nullptr;
    return RecordOf(*element);
}

std::unique_ptr<Geometry> ObjectCursor::CurrentGeometry() const {
    const RouteSegment* element = CurrentMapObject();
    if (element == nullptr) return nullptr;
    // The segment's own geometry is preferred and keeps its direction. The caller gets a copy in
    // either case, so reversing below leaves the cached shape untouched.
    if (element->GetGeometry() != nullptr) return CloneGeometry(*element->GetGeometry());
    const RoadAttributes* record = CurrentRoadRecord();
    if (record == nullptr || record->shape == nullptr) return nullptr;
    std::unique_ptr<Geometry> geometry = CloneGeometry(*record->shape);
    if (geometry == nullptr) return nullptr;
    // A road's shape may run against the route, and one matching end is enough to keep it. For a
    // shape from (0,0) to (10,0) and a segment from (10,0) to (0,0) neither end matches, so the
    // copy is reversed.
    if (FirstPointIs(*geometry, element->GetFirstX(), element->GetFirstY())) return geometry;
    if (LastPointIs(*geometry, element->GetSecondX(), element->GetSecondY())) return geometry;
    if (geometry->Kind() == kGeometryPolyline) ReverseGeometry(*geometry);
    return geometry;
}

int ObjectCursor::CurrentDirection() const {
    const RoadAttributes* record = CurrentRoadRecord();
    if (record == nullptr || record->shape == nullptr) return 0;
    // A record is found only through a current segment, so the pointer is not null here.
    const RouteSegment& e = *CurrentMapObject();
    const bool along = FirstPointIs(*record->shape, e.GetFirstX(), e.GetFirstY());
    return along ? 1 : -1;
}

int32_t ObjectCursor::CurrentRecordKind() const {
    const RoadAttributes* record = CurrentRoadRecord();
    // The low six bits of the category, so 0x45 gives 5. A result of 0 can also mean that there is
    // no record.
    return record == nullptr ? 0 : int32_t(record->category & 0x3F);
}

int ObjectCursor::QueryCurrent(std::vector<std::unique_ptr<RouteSegment>>& out) const {
    out.clear();
    const RouteSegment* element = CurrentMapObject();
    if (element == nullptr || owner_ == nullptr) return 0;
    MapObjectSource* layer = owner_->RoadLayer();
    if (layer == nullptr || layer->IsSuspended()) return 0;
    return container_->PartAt(position_.group)->GetJunctionBranches(*element, out, layer) ? 1 : 0;
}

int ObjectCursor::CollectRoadRecordsInRect(double x, double y, double halfWidth, double halfHeight,
                                           std::vector<int64_t>& ids) const {
    ids.clear();
    if (owner_ == nullptr) return 0;
    if (container_ == nullptr || owner_->GetCoordinateSystem() == nullptr) return 1;
    const CoordinateSystem& cs = *owner_->GetCoordinateSystem();
    // The box reaches the half sizes to both sides of the centre: x = 10 with halfWidth 2 covers 8
    // to 12.
    Rect box{cs.ToUnits(x - halfWidth), cs.ToUnits(y - halfHeight), cs.ToUnits(x + halfWidth),
             cs.ToUnits(y + halfHeight)};
    box.Normalize();
    for (int32_t g = 0; g < container_->PartCount(); ++g) {
        const RoutePart* group = Group(g);
        // Parts, legs and segments are sifted in turn, so a road is looked up only for a segment
        // whose bounds meet the box.
        if (!group->Bounds().Intersects(box)) continue;
        for (int32_t s = 0; s < group->LegCount(); ++s) {
            const RouteLeg* set = group->LegAt(s);
            if (set->GetSegmentCount() == 0 || !set->GetBounds().Intersects(box)) continue;
            for (int32_t i = 0; i < set->GetSegmentCount(); ++i) {
                const RouteSegment* element = set->GetSegment(i);
                if (!ElementBounds(*element).Intersects(box)) continue;
                // Segments without a record are skipped. Ids come in route order, and one repeats
                // if several segments share a road.
                if (const RoadAttributes* record = RecordOf(*element)) ids.push_back(record->objectId);
            }
        }
    }
    return 1;
}
