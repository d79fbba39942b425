#pragma once

#include <cstdint>
#include <memory>

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"

// Ground measurements on geometries in a source's integer units. Metres are
// measured through the source's coordinate system (truncated int32, as
// CoordinateSystem::DistanceUnits gives them); -1 answers a geometry kind a
// function does not handle.

// Kind 2: its length; kinds 3 and 5: the sum over consecutive points (a
// polygon's closing edge only when the data repeats the first point); kinds 4
// and 6: the same over every part; other kinds 0.
int32_t GeometryLength(const CoordinateSystem& cs, const Geometry& g);

// Metres from (px, py) to the nearest point (qx, qy) of the segment, worked out
// in single precision.
int32_t ProjectOnSegment(const CoordinateSystem& cs, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         int32_t px, int32_t py, int32_t& qx, int32_t& qy);

// Metres from (x, y) to the nearest point of g, written to (qx, qy). A polygon
// is measured to its outline. A line of one point answers the distance to it
// without writing the outputs; an empty line -1.
int32_t DistanceToGeometry(const CoordinateSystem& cs, const Geometry& g, int32_t x, int32_t y,
                           int32_t& qx, int32_t& qy);

// Like DistanceToGeometry for a line (kinds 2, 3, 5), also giving the index of
// the nearest segment; a line of fewer than 3 points is measured against its
// first segment. -1 for fewer than 2 points or other kinds.
int32_t NearestSegmentOfPolyline(const CoordinateSystem& cs, const Geometry& g, int32_t x,
                                 int32_t y, int32_t& qx, int32_t& qy, int32_t& index);

// The segment of g nearest to the point (the first on ties); null for kinds
// other than 2, 3 and 5 and for lines of fewer than 2 points.
std::unique_ptr<SegmentGeometry> NearestSegment(const CoordinateSystem& cs, const Geometry& g,
                                                int32_t x, int32_t y);

// Metres from the start of a line to (x, y): the lengths of the segments before
// the nearest one plus the distance from that segment's first point to (x, y).
int32_t DistanceAlongGeometry(const CoordinateSystem& cs, const Geometry& g, int32_t x, int32_t y);

// The point d metres along a line (kinds 2, 3, 5) from its start or its end,
// in (x, y), and the index of the segment it lies on. From the start: d = 0
// gives the first point and -1; beyond the end (0, 0) and the number of
// segments. From the end (segment i joins point i to point i - 1): d = 0 gives
// the last point and the point count; beyond the start (0, 0) and 0.
int32_t PointAtDistance(const CoordinateSystem& cs, const Geometry& g, int32_t d, bool fromStart,
                        int32_t& x, int32_t& y);

// A point d metres from the start of a line; (0, 0) when d lies beyond it.
std::unique_ptr<PointGeometry> PointGeometryAtDistance(const CoordinateSystem& cs,
                                                       const Geometry& g, int32_t d);

// 1 when (x, y) lies inside a polygon (kind 5; kind 6 by its first part) by
// the crossing rule: points on a left or bottom edge count as inside, on a
// right or top edge as outside.
int PointInPolygon(const CoordinateSystem& cs, const Geometry& g, int32_t x, int32_t y);

// Direction of the vector in whole degrees 0..359, counter-clockwise from east,
// with the east-west difference shortened by the cosine of the mean latitude.
int32_t GeoBearing(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t unitsPerDegree);

// a - b for whole-degree headings, brought into -179..180.
int32_t AngleDifference(int32_t a, int32_t b);
