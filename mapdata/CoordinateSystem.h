#pragma once

#include <cstdint>
#include <string>

#include "mapdata/Geodesic.h"
#include "mapdata/Rect.h"

class MapLayer;

// Conversion between degrees (x = longitude, y = latitude) and a source's
// integer units, the source's bounds, and ground distances in metres. Every
// degree value becomes units through ToUnits, so one rounding convention holds
// throughout the map data.
class CoordinateSystem {
public:
    virtual ~CoordinateSystem() = default;
    virtual Rect GetBounds() const = 0;
    virtual RectD GetBoundsDegrees() const = 0;
    virtual int32_t ToUnits(double degrees) const = 0;
    virtual double ToDegrees(int32_t units) const = 0;
    virtual int32_t GetUnitsPerDegree() const = 0;
    // Metres between two points in units, truncated toward zero. Goes through
    // the virtual ToDegrees and DistanceDegrees, so subclasses change it too.
    virtual int32_t DistanceUnits(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    // Great-circle metres between two points in degrees.
    virtual double DistanceDegrees(double x0, double y0, double x1, double y1) const;
    // The POI layers a source brings along; null when it has none.
    virtual MapLayer* CreateLayer(const std::string& fileName) = 0;
    virtual MapLayer* CreateNamedLayer(const std::string& fileName) = 0;
};

// Metres from many points to one fixed point (units of a coordinate system),
// each as DistanceUnits(x, y, x1, y1) of the base class gives it to the last
// bit, with the fixed point's part worked out once. The system outlives it.
class DistancesTo {
public:
    DistancesTo(const CoordinateSystem& cs, int32_t x1, int32_t y1);
    int32_t From(int32_t x, int32_t y) const;

private:
    const CoordinateSystem& cs_;
    HaversineTo to_;
};

// Plain coordinate system with a fixed number of units per degree (100000 for
// map data, 1000000 for GPS positions) covering the whole globe.
class UnitCoordinateSystem : public CoordinateSystem {
public:
    explicit UnitCoordinateSystem(int32_t unitsPerDegree) : unitsPerDegree_(unitsPerDegree) {}

    Rect GetBounds() const override;
    RectD GetBoundsDegrees() const override;
    // (int32)(degrees * scale + 0.5): half up for positive values, but toward
    // zero for negative ones (-1.4 units give 0, -1.6 give -1).
    int32_t ToUnits(double degrees) const override;
    double ToDegrees(int32_t units) const override;
    int32_t GetUnitsPerDegree() const override { return unitsPerDegree_; }
    MapLayer* CreateLayer(const std::string&) override { return nullptr; }
    MapLayer* CreateNamedLayer(const std::string&) override { return nullptr; }

private:
    int32_t unitsPerDegree_;
};

// Truncates toward zero like the processor's conversion, without undefined
// behaviour: values outside int32 (and NaN) give INT32_MIN.
int32_t TruncateToInt32(double value);
