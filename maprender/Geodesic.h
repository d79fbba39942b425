#pragma once

// Great-circle distance in metres between two points given in degrees
// (x = longitude, y = latitude) on a sphere of radius 6378137.0 m.
double HaversineDistance(double x1, double y1, double x2, double y2);
