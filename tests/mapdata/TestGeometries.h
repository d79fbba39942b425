#pragma once

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "mapdata/Geometry.h"

// Small geometry builders shared by the geometry tests.

inline std::unique_ptr<PolylineGeometry> MakeLine(std::initializer_list<std::pair<int, int>> points,
                                                  int32_t kind = kGeometryPolyline) {
    std::unique_ptr<PolylineGeometry> g;
    if (kind == kGeometryPolygon) {
        g = std::make_unique<PolygonGeometry>(int32_t(points.size()));
    } else {
        g = std::make_unique<PolylineGeometry>(int32_t(points.size()));
    }
    for (auto [x, y] : points) g->AppendPoint(x, y);
    return g;
}

inline std::vector<std::pair<int, int>> PointsOf(const Geometry& g) {
    std::vector<std::pair<int, int>> out;
    for (int32_t i = 0; i < g.PointCount(); ++i) out.emplace_back(g.X(i), g.Y(i));
    return out;
}

// A multi-part geometry (kind 4 or 6) over owned parts, standing in for the
// multi-part classes of the packed map records.
class TestMultiGeometry : public Geometry {
public:
    explicit TestMultiGeometry(int32_t kind) : Geometry(kind) {}
    void Add(std::unique_ptr<Geometry> part) { parts_.push_back(std::move(part)); }
    int32_t StorageSize() const override { return 0; }
    int32_t PartCount() const override { return int32_t(parts_.size()); }
    const Geometry* PartAt(int32_t i) const override { return parts_[i].get(); }

private:
    std::vector<std::unique_ptr<Geometry>> parts_;
};
