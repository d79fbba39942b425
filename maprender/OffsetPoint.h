#pragma once

// The point reached from (x0, y0) (degrees, x = longitude) by going distance
// metres in the direction angle (degrees: 0 east, 90 north, counter-clockwise)
// on a spherical earth. Below 0.01 m the start point is written and the result
// is non-zero; otherwise the new point is written and the result is 0.
int OffsetPoint(double x0, double y0, double angle, double distance, double* x, double* y);
