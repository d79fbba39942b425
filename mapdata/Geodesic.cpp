#include "mapdata/Geodesic.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kEarthRadius = 6378137.0;
}  // namespace

double HaversineDistance(double x1, double y1, double x2, double y2) {
    return HaversineTo(x2, y2).From(x1, y1);
}

HaversineTo::HaversineTo(double x2, double y2)
    : phi2_(y2 * kGeodesicDegreesToRadians),
      lambda2_(x2 * kGeodesicDegreesToRadians),
      cosPhi2_(std::cos(phi2_)) {}

double HaversineTo::From(double x1, double y1) const {
    double phi1 = y1 * kGeodesicDegreesToRadians;
    double lambda1 = x1 * kGeodesicDegreesToRadians;
    double s1 = std::sin((phi2_ - phi1) * 0.5);
    double s2 = std::sin((lambda2_ - lambda1) * 0.5);
    double a = ((cosPhi2_ * std::cos(phi1)) * s2) * s2 + s1 * s1;
    // Rounding can lift a a hair above 1 for nearly antipodal points, where
    // asin would give NaN; the distance there is half the circumference.
    a = std::min(a, 1.0);
    return std::asin(std::sqrt(a)) * 2.0 * kEarthRadius;
}
