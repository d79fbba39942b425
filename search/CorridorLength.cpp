#include "search/CorridorLength.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMetresPerDegree = 111320.0;  // along a meridian
constexpr double kPi = 3.14159265358979323846;
// Near the poles a degree of longitude shrinks to nothing; the corridor
// stops growing there instead.
constexpr double kMinCosine = 0.01;

}  // namespace

double CorridorLengthDegrees(double metres, double latitude) {
    const double cosine = std::max(std::cos(latitude * kPi / 180.0), kMinCosine);
    return metres / (kMetresPerDegree * cosine);
}
