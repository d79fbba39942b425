#include "mapdata/ObjectCursor.h"

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "mapdata/MapObjectSource.h"

namespace {

bool TakenBackwards(const RouteElement& e) { return e.ReverseFlag() && !e.ReverseOverride(); }

// The point where the route enters the element, as a rectangle.
Rect EntryRect(const RouteElement& e) {
    if (TakenBackwards(e)) return {e.EndX(), e.EndY(), e.EndX(), e.EndY()};
    return {e.StartX(), e.StartY(), e.StartX(), e.StartY()};
}

Rect ElementBounds(const RouteElement& e) {
    Rect r{e.StartX(), e.StartY(), e.EndX(), e.EndY()};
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

void ObjectCursor::Init(RouteResult* container, RoadRecordCache* owner) {
    container_ = container;
    owner_ = owner;
    Invalidate();
    Rewind();
}

const RouteGroup* ObjectCursor::Group(int32_t g) const { return container_->GroupAt(g); }

int32_t ObjectCursor::SetSize(int32_t g, int32_t s) const { return Group(g)->SetAt(s)->Count(); }

int ObjectCursor::Rewind() {
    if (container_ == nullptr || container_->GroupCount() == 0 || Group(0)->SetCount() == 0) {
        Invalidate();
        return 0;
    }
    position_ = {0, 0, 0};
    return 1;
}

int ObjectCursor::SeekLast() {
    Invalidate();
    if (container_ == nullptr || container_->GroupCount() == 0) return 0;
    const int32_t g = container_->GroupCount() - 1;
    const int32_t sets = Group(g)->SetCount();
    if (sets == 0) return 0;
    const int32_t count = SetSize(g, sets - 1);
    if (count == 0) return 0;
    position_ = {g, sets - 1, count - 1};
    return 1;
}

int ObjectCursor::Seek(const CursorPosition& p) {
    Invalidate();
    if (container_ == nullptr || p.group < 0 || p.set < 0 || p.index < 0) return 0;
    if (p.group >= container_->GroupCount()) return 0;
    if (p.set >= Group(p.group)->SetCount()) return 0;
    if (p.index >= SetSize(p.group, p.set)) return 0;
    position_ = p;
    return 1;
}

void ObjectCursor::Advance(int32_t n) {
    if (n < 0) {
        Retreat(n == INT32_MIN ? INT32_MAX : -n);
        return;
    }
    if (!IsValid()) return;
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
        left -= size - p.index;
        if (p.set + 1 < Group(p.group)->SetCount()) {
            ++p.set;
        } else {
            int32_t g = p.group + 1;
            while (g < container_->GroupCount() && Group(g)->SetCount() == 0) ++g;
            if (g >= container_->GroupCount()) {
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
        left -= p.index + 1;
        if (p.set > 0) {
            --p.set;
        } else {
            int32_t g = p.group - 1;
            while (g >= 0 && Group(g)->SetCount() == 0) --g;
            if (g < 0) {
                Invalidate();
                return;
            }
            p.group = g;
            p.set = Group(g)->SetCount() - 1;
        }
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

const RouteElement* ObjectCursor::CurrentMapObject() const {
    if (!IsValid()) return nullptr;
    const ResultSet* set = Group(position_.group)->SetAt(position_.set);
    if (position_.index < 0 || position_.index >= set->Count()) return nullptr;
    return set->ElementAt(position_.index);
}

const RoadRecord* ObjectCursor::RecordOf(const RouteElement& element) const {
    const Rect entry = EntryRect(element);
    return owner_->Lookup(element.ObjectIdAt(entry), entry);
}

const RoadRecord* ObjectCursor::CurrentRoadRecord() const {
    if (owner_ == nullptr) return nullptr;
    const RouteElement* element = CurrentMapObject();
    if (element == nullptr) return nullptr;
    return RecordOf(*element);
}

std::unique_ptr<Geometry> ObjectCursor::CurrentGeometry() const {
    const RouteElement* element = CurrentMapObject();
    if (element == nullptr) return nullptr;
    if (element->Shape() != nullptr) return CloneGeometry(*element->Shape());
    const RoadRecord* record = CurrentRoadRecord();
    if (record == nullptr || record->geometry == nullptr) return nullptr;
    std::unique_ptr<Geometry> geometry = CloneGeometry(*record->geometry);
    if (geometry == nullptr) return nullptr;
    if (FirstPointIs(*geometry, element->StartX(), element->StartY())) return geometry;
    if (LastPointIs(*geometry, element->EndX(), element->EndY())) return geometry;
    if (geometry->Kind() == kGeometryPolyline) ReverseGeometry(*geometry);
    return geometry;
}

int ObjectCursor::CurrentDirection() const {
    const RoadRecord* record = CurrentRoadRecord();
    if (record == nullptr || record->geometry == nullptr) return 0;
    const RouteElement& e = *CurrentMapObject();
    const bool along = TakenBackwards(e) ? LastPointIs(*record->geometry, e.EndX(), e.EndY())
                                         : FirstPointIs(*record->geometry, e.StartX(), e.StartY());
    return along ? 1 : -1;
}

int32_t ObjectCursor::CurrentRecordKind() const {
    const RoadRecord* record = CurrentRoadRecord();
    return record == nullptr ? 0 : int32_t(record->kind & 0x3F);
}

int ObjectCursor::QueryCurrent(std::vector<std::unique_ptr<RouteElement>>& out) const {
    out.clear();
    const RouteElement* element = CurrentMapObject();
    if (element == nullptr || owner_ == nullptr) return 0;
    MapObjectSource* layer = owner_->RoadLayer();
    if (layer == nullptr || layer->IsSuspended()) return 0;
    return container_->GroupAt(position_.group)->Query(*element, out, layer);
}

int ObjectCursor::CollectRoadRecordsInRect(double x, double y, double halfWidth, double halfHeight,
                                           std::vector<int64_t>& ids) const {
    ids.clear();
    if (owner_ == nullptr) return 0;
    if (container_ == nullptr || container_->GetCoordinateSystem() == nullptr) return 1;
    const CoordinateSystem& cs = *container_->GetCoordinateSystem();
    Rect box{cs.ToUnits(x - halfWidth), cs.ToUnits(y - halfHeight), cs.ToUnits(x + halfWidth),
             cs.ToUnits(y + halfHeight)};
    box.Normalize();
    for (int32_t g = 0; g < container_->GroupCount(); ++g) {
        const RouteGroup* group = Group(g);
        if (!group->Bounds().Intersects(box)) continue;
        for (int32_t s = 0; s < group->SetCount(); ++s) {
            const ResultSet* set = group->SetAt(s);
            if (set->Count() == 0 || !set->Bounds().Intersects(box)) continue;
            for (int32_t i = 0; i < set->Count(); ++i) {
                const RouteElement* element = set->ElementAt(i);
                if (!ElementBounds(*element).Intersects(box)) continue;
                if (const RoadRecord* record = RecordOf(*element)) ids.push_back(record->id);
            }
        }
    }
    return 1;
}
