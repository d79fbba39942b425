/*
 * Converts between degrees and integer units and measures ground distances in metres. Points in
 * units are turned into degrees, measured there, and the result is truncated only at the end.
 * Conversion to units and distances share one range-guarded truncation.
 */
#include "mapdata/CoordinateSystem.h"

#include <limits>

#include "mapdata/Geodesic.h"

int32_t TruncateToInt32(double value) {
    // Both bounds are exclusive and one beyond the int32 range, so -2147483648.9 still truncates
    // to -2147483648; NaN fails both comparisons.
    if (value > -2147483649.0 && value < 2147483648.0) return int32_t(value);
    return std::numeric_limits<int32_t>::min();
}

int32_t CoordinateSystem::DistanceUnits(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    double metres = DistanceDegrees(ToDegrees(x0), ToDegrees(y0), ToDegrees(x1), ToDegrees(y1));
    return TruncateToInt32(metres);
}

double CoordinateSystem::DistanceDegrees(double x0, double y0, double x1, double y1) const {
    return HaversineDistance(x0, y0, x1, y1);
}

DistancesTo::DistancesTo(const CoordinateSystem& cs, int32_t x1, int32_t y1)
    : cs_(cs), to_(cs.ToDegrees(x1), cs.ToDegrees(y1)) {}

int32_t DistancesTo::From(int32_t x, int32_t y) const {
    return TruncateToInt32(to_.From(cs_.ToDegrees(x), cs_.ToDegrees(y)));
}

Rect UnitCoordinateSystem::GetBounds() const {
    const int32_t s = unitsPerDegree_;
    // 180 * s must fit in 32 bits, so the scale may not exceed 11930464.
    Rect r{-180 * s, -90 * s, 180 * s, 90 * s};
    r.Normalize();
    return r;
}

RectD UnitCoordinateSystem::GetBoundsDegrees() const {
    RectD r{-180.0, -90.0, 180.0, 90.0};
    NormalizeRectD(r);
    return r;
}

int32_t UnitCoordinateSystem::ToUnits(double degrees) const {
    return TruncateToInt32(degrees * unitsPerDegree_ + 0.5);
}

double UnitCoordinateSystem::ToDegrees(int32_t units) const {
    return double(units) / unitsPerDegree_;
}
