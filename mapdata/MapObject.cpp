#include "mapdata/MapObject.h"

#include <memory>

#include "mapdata/Geometry.h"

bool MapObject::GetFirstPoint(int32_t& x, int32_t& y) {
    std::unique_ptr<Geometry> g(GetGeometry());
    if (g == nullptr || g->PointCount() == 0) return false;
    x = g->X(0);
    y = g->Y(0);
    return true;
}
