#pragma once

// Degrees to radians with pi taken in single precision (the float pi widened,
// over 180), slightly above pi/180. Distances across the program, the offsets
// that must agree with them, and the thresholds tuned on them rest on this
// factor, so it stays.
inline constexpr double kGeodesicDegreesToRadians = 0.017453293005625408;

// Great-circle distance in metres between two points given in degrees
// (x = longitude, y = latitude) on a sphere of radius 6378137.0 m.
double HaversineDistance(double x1, double y1, double x2, double y2);

// Great-circle distances from many points to one fixed point, each equal to
// HaversineDistance(x1, y1, x2, y2) to the last bit (that function measures
// through it), with the fixed point's terms worked out once.
class HaversineTo {
public:
    HaversineTo(double x2, double y2);
    double From(double x1, double y1) const;

private:
    double phi2_;
    double lambda2_;
    double cosPhi2_;
};
