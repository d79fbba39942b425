// Geometries made of several parts: the multi-polygon (kind 6) and
// multi-polyline (kind 4) results of the geometry transformers, and the
// rings of areas with holes. They have no points of their own; their parts
// are ordinary geometries reached through PartAt. Parts added as owned are
// deleted with the collection (through their own owner allocator). Not
// thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "mapdata/Geometry.h"

class PartListGeometry : public Geometry {
public:
    ~PartListGeometry() override;
    int32_t StorageSize() const override { return 0; }
    int32_t PartCount() const override { return static_cast<int32_t>(parts_.size()); }
    // Null outside 0 .. PartCount() - 1.
    const Geometry* PartAt(int32_t i) const override;
    Geometry* MutablePartAt(int32_t i);
    // Deletes part i when owned and erases it; nothing outside the range.
    void RemovePart(int32_t i);

protected:
    explicit PartListGeometry(int32_t kind) : Geometry(kind) {}
    void Add(Geometry* part, bool owned);

private:
    struct Part {
        Geometry* geometry;
        bool owned;
    };
    std::vector<Part> parts_;
};

// Parts may be borrowed (not owned); the transformers keep a part borrowed
// when it is the caller's own geometry.
class MultiPolygonGeometry : public PartListGeometry {
public:
    MultiPolygonGeometry() : PartListGeometry(kGeometryMultiPolygon) {}
    // Null parts are ignored.
    void AddPart(Geometry* part, bool owned = true) {
        if (part != nullptr) Add(part, owned);
    }
};

// Every part is owned.
class MultiPolylineGeometry : public PartListGeometry {
public:
    MultiPolylineGeometry() : PartListGeometry(kGeometryMultiPolyline) {}
    void AddPart(Geometry* part) {
        if (part != nullptr) Add(part, true);
    }
};
