/*
 * Derives a plane from three points and intersects a line with a plane, using plain coefficients.
 */
#include "mapdata/PlaneEquations.h"

void PlaneFromPoints(double& a, double& b, double& c, double& d, const Point3D& p1,
                     const Point3D& p2, const Point3D& p3) {
    a = (p1.z - p2.z) * p3.y + (p2.z - p3.z) * p1.y + (p3.z - p1.z) * p2.y;
    b = (p1.x - p2.x) * p3.z + (p2.x - p3.x) * p1.z + (p3.x - p1.x) * p2.z;
    c = (p1.y - p2.y) * p3.x + (p2.y - p3.y) * p1.x + (p3.y - p1.y) * p2.x;
    d = -(p2.y * p3.z - p3.y * p2.z) * p1.x - (p3.y * p1.z - p1.y * p3.z) * p2.x -
        (p1.y * p2.z - p2.y * p1.z) * p3.x;
}

int IntersectLinePlane(double a, double b, double c, double d, const Point3D& p, const Point3D& q,
                       Point3D& r) {
    const double denominator = ((p.y - q.y) * b + (p.z - q.z) * c) + (p.x - q.x) * a;
    if (denominator == 0.0) return 0;
    // The value t is not limited to 0..1, so hits beyond q count. For the plane z = 0 with p.z =
    // 10 and q.z = 6, t = 10 / 4 = 2.5 and r.z = 0.
    const double t = (((p.y * b) + (p.z * c)) + (p.x * a) + d) / denominator;
    r.x = (q.x - p.x) * t + p.x;
    r.y = (q.y - p.y) * t + p.y;
    r.z = (q.z - p.z) * t + p.z;
    return 1;
}
