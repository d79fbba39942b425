/*
 * Moves a point by a short distance, treating the earth as flat around the start point.
 */
#include "maprender/OffsetPoint.h"

#include <cmath>

#include "mapdata/Geodesic.h"

namespace {

constexpr double kMetresPerDegree = 111319.5;
constexpr double kDegreesPerMetre = 8.983152098239751e-06;

}  // namespace

int OffsetPoint(double x0, double y0, double angle, double distance, double* x, double* y) {
    *x = x0;
    *y = y0;
    if (distance < 0.01) return 1;
    const double alpha = angle * kGeodesicDegreesToRadians;
    // Degrees of longitude shrink with latitude: at 60 degrees the cosine is 0.5, so the same
    // metres east give twice the degrees.
    const double phi = y0 * kGeodesicDegreesToRadians;
    *y = y0 + std::sin(alpha) * distance * kDegreesPerMetre;
    *x = x0 + (std::cos(alpha) * distance) / (std::cos(phi) * kMetresPerDegree);
    return 0;
}
