// Filled shapes for the pictures the kit and the demo device draw by code:
// a polygon filled without a rim, and the corners of a five-pointed star.
// Pixels are 0xAABBGGRR, rows top first. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Corners in pixels, (x, y) with y down.
using ShapeCorners = std::vector<std::pair<double, double>>;

// Sets every pixel of the width x height pixels whose centre lies inside
// the polygon (even-odd rule, so the corners may go round either way);
// whatever falls outside the picture is clipped.
void FillPolygon(std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                 const ShapeCorners& corners, uint32_t pixel);

// A star standing on two points, centred on (cx, cy): five points at the
// outer radius, the notches between them at the inner one.
ShapeCorners StarCorners(double cx, double cy, double outer, double inner);
