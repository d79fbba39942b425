#pragma once

// Small readers shared by the tests of the overlay layers: the points of an
// object's geometry and the hits of a query.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "mapdata/Geometry.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"

namespace overlay_test {

using Points = std::vector<std::pair<int32_t, int32_t>>;

// The points of the object's geometry (which the object hands over); empty
// for a null object.
inline Points PointsOf(MapObject* object) {
    Points out;
    std::unique_ptr<MapObject> owned(object);
    if (owned == nullptr) return out;
    std::unique_ptr<Geometry> g(owned->GetGeometry());
    if (g == nullptr) return out;
    for (int32_t i = 0; i < g->PointCount(); ++i) out.emplace_back(g->X(i), g->Y(i));
    return out;
}

struct Hit {
    int64_t id;
    int32_t kind;
    friend bool operator==(const Hit&, const Hit&) = default;
};

// Queries the source over the area at the scale (the filter's word).
inline std::vector<Hit> HitsOf(MapObjectSource& source, const Rect& area, int32_t scale,
                               int* result = nullptr) {
    ObjectIdList hits(-1);
    QueryFilter filter;
    filter.word = scale;
    const int r = source.Query(&area, &hits, &filter, 0);
    if (result != nullptr) *result = r;
    std::vector<Hit> out;
    for (int32_t i = 0; i < hits.Count(); ++i) out.push_back({hits.IdAt(i), hits.KindAt(i)});
    return out;
}

}  // namespace overlay_test
