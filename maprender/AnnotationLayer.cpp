/*
 * Keeps named point markers in a list and answers map queries over them in two steps. Query notes
 * the list index of each match in hits_ and gives the collector the position in hits_ as id;
 * CreateObject later turns that id back into a marker. GetStyle takes the list index itself,
 * passed on as the kind. Each Query starts hits_ afresh, so ids belong to the latest query only.
 */
#include "maprender/AnnotationLayer.h"

#include <algorithm>

#include "mapdata/MapObject.h"
#include "mapdata/ObjectCollector.h"
#include "mapdata/OwnedObject.h"

namespace {

// A marker as a map object: no numbers, its name as every text.
class AnnotationObject : public MapObject {
public:
    // The name is copied but the geometry is only referred to, so the geometry has to outlive this
    // object.
    AnnotationObject(std::string name, const Geometry& geometry)
        : name_(std::move(name)), geometry_(geometry) {}

    int32_t GetIntAttribute(int32_t) const override { return 0; }
    int32_t GetIntAttributeAlt(int32_t) const override { return 0; }
    int64_t GetAttribute(int32_t) const override { return 0; }
    std::string& GetAttributeText(int32_t, std::string& out) const override {
        out = name_;
        return out;
    }
    // A new copy on every call, owned by the caller.
    Geometry* GetGeometry() override { return CloneGeometry(geometry_).release(); }

private:
    std::string name_;
    const Geometry& geometry_;
};

bool Matches(const Geometry& g, const Rect& area) {
    if (g.Kind() == kGeometryPoint) return RectContains(area, g.X(0), g.Y(0));
    if (g.Kind() == kGeometrySegment) {
        // The ends may come in any order, hence the Normalize. Only the box is compared: a segment
        // from (0, 0) to (10, 10) also matches a small area around (9, 1).
        Rect box{g.X(0), g.Y(0), g.X(1), g.Y(1)};
        box.Normalize();
        return box.Intersects(area);
    }
    return false;
}

}  // namespace

AnnotationLayer::AnnotationLayer() {
    schema_.AddColumn(3, "name");
    SetCoordinateSystem(&coordinates_);
}

AnnotationLayer::~AnnotationLayer() = default;

int AnnotationLayer::AddPoint(const std::string& name, double longitude, double latitude,
                              const GeometryStyle& style) {
    // Removing first keeps names unique, so RemovePoint has at most one marker to find.
    RemovePoint(name);
    items_.push_back(Item{name,
                          std::make_unique<PointGeometry>(coordinates_.ToUnits(longitude),
                                                          coordinates_.ToUnits(latitude)),
                          style});
    return 1;
}

int AnnotationLayer::RemovePoint(const std::string& name) {
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const Item& item) { return item.name == name; });
    if (it == items_.end()) return 0;
    // Later markers move down one place, which changes the kind that the next query reports for
    // them.
    items_.erase(it);
    return 1;
}

int AnnotationLayer::Query(const Rect* area, ObjectCollector* collector, QueryFilter*, int) {
    hits_.clear();
    for (size_t b = 0; b < items_.size(); ++b) {
        if (!Matches(*items_[b].geometry, *area)) continue;
        // Taken before the push, the hit number equals the position the index is about to get: if
        // markers 2 and 5 match, their ids are 0 and 1 and their kinds 2 and 5.
        const int64_t hit = static_cast<int64_t>(hits_.size());
        hits_.push_back(static_cast<int64_t>(b));
        collector->Add(area, hit, static_cast<int32_t>(b));
    }
    return 0;
}

MapObject* AnnotationLayer::CreateObject(int64_t id) {
    if (id < 0 || id >= static_cast<int64_t>(hits_.size())) return nullptr;
    const int64_t index = hits_[static_cast<size_t>(id)];
    // The list may have become shorter since the query, so the saved index is checked as well as
    // the id.
    if (index >= static_cast<int64_t>(items_.size())) return nullptr;
    const Item& item = items_[static_cast<size_t>(index)];
    return NewOwnedObject<AnnotationObject>(ObjectAllocator(), item.name, *item.geometry);
}

const GeometryStyle* AnnotationLayer::GetStyle(int32_t kind) {
    // An unknown kind gets the layer's own default style, so callers never receive null.
    if (kind < 0 || kind >= Count()) return &fallback_;
    return &items_[static_cast<size_t>(kind)].style;
}
