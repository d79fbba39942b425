/*
 * Hands its one geometry to the first caller and deletes it itself only when nobody asked for it.
 */
#include "maprender/SingleGeometryObject.h"

#include "mapdata/Geometry.h"

SingleGeometryObject::~SingleGeometryObject() { delete geometry_; }

std::string& SingleGeometryObject::GetAttributeText(int32_t, std::string& out) const {
    out.clear();
    return out;
}

Geometry* SingleGeometryObject::GetGeometry() {
    Geometry* g = geometry_;
    geometry_ = nullptr;
    return g;
}
