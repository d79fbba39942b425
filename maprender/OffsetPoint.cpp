#include "maprender/OffsetPoint.h"

#include <cmath>

namespace {

// The single-precision pi widened to double, over 180: the distance code of the
// whole program uses this factor, so offsets agree with measured distances.
constexpr double kDegreesToRadians = 0.017453293005625408;
constexpr double kMetresPerDegree = 111319.5;
constexpr double kDegreesPerMetre = 8.983152098239751e-06;

}  // namespace

int OffsetPoint(double x0, double y0, double angle, double distance, double* x, double* y) {
    *x = x0;
    *y = y0;
    if (distance < 0.01) return 1;
    const double alpha = angle * kDegreesToRadians;
    const double phi = y0 * kDegreesToRadians;
    *y = y0 + std::sin(alpha) * distance * kDegreesPerMetre;
    *x = x0 + (std::cos(alpha) * distance) / (std::cos(phi) * kMetresPerDegree);
    return 0;
}
