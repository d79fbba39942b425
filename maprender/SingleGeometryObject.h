#pragma once

#include "mapdata/MapObject.h"

// A map object that is nothing but one geometry, as the overlay layers build
// them for their lines. It has no attributes; its geometry is handed over once.
class SingleGeometryObject : public MapObject {
public:
    // Takes ownership of geometry (may be null).
    explicit SingleGeometryObject(Geometry* geometry) : geometry_(geometry) {}
    ~SingleGeometryObject() override;

    int32_t GetIntAttribute(int32_t) const override { return 0; }
    int32_t GetIntAttributeAlt(int32_t) const override { return 0; }
    int64_t GetAttribute(int32_t) const override { return 0; }
    std::string& GetAttributeText(int32_t, std::string& out) const override;
    // The first call hands the geometry over; later calls return null.
    Geometry* GetGeometry() override;

private:
    Geometry* geometry_;
};
