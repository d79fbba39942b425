#pragma once

// Double-precision plane routines for the perspective camera geometry: the
// plane through three points and where a line meets it. The evaluation order
// of every expression is fixed, so results are reproducible bit for bit.

struct Point3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The plane a*x + b*y + c*z + d = 0 through p1, p2 and p3; (a, b, c) is the
// cross product (p2 - p1) x (p3 - p1). Collinear points give all zeros.
void PlaneFromPoints(double& a, double& b, double& c, double& d, const Point3D& p1,
                     const Point3D& p2, const Point3D& p3);

// 1 and r = the point of the line through p and q on the plane (t = 0 gives p,
// t = 1 gives q); 0 with r untouched when the line runs exactly parallel to
// the plane.
int IntersectLinePlane(double a, double b, double c, double d, const Point3D& p, const Point3D& q,
                       Point3D& r);
