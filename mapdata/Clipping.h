#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mapdata/PlaneGeometry.h"
#include "mapdata/PointBuffer.h"

// Cutting map geometry to the convex area a view shows, before it is projected
// to the screen. The area is an ordered list of lines in map units with a
// reference point inside it (the view's centre); a point is on the visible
// side of a line when the line's value there has the sign it has at the
// reference point, or is 0. Intersection points are truncated toward zero.
//
// Every new array comes from the storage given (the renderer's per-frame
// arena) and lives until that storage is rewound. Input that needs no change
// is handed back as it is, without a copy. When the storage runs out, the clip
// of that one geometry fails (see each function) and nothing of it is drawn.

// One clip line prepared for the tests of a clip: the line, its value r at the
// reference point and, for region clipping, the shape mode.
struct HalfPlane {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double r = 0.0;
    uint8_t mode = 0;

    void Fill(const Line& line, double xr, double yr);
    // With r = 0 (the reference point on the line) only points on the line
    // itself are inside.
    bool Inside(double x, double y) const;
};

enum ClipRegionMode : int {
    kClipPolygonRing = 0,  // data is a packed ring: word 0 = type | count << 8, then x, y pairs
    kClipSegment = 1,      // data is {x0, y0, x1, y1}
};

// Earlier lines only decide whether the geometry is kept at all (a polygon
// must have a point on their visible side, a segment an end point); only the
// last line cuts.
//
// A segment comes back as data, shortened in place at the last line, or null
// when a line rejects it. A ring comes back as data when it needs no cut; as a
// new counted array {n, x0, y0, ...} closed by repeating its first point when
// it was cut; as a new array {0} when a line rejects it; null when the storage
// ran out.
int32_t* ClipToRegion(HalfPlane& scratch, int32_t* data, std::span<const Line> clipLines, double xr,
                      double yr, int mode, PointStorage& storage);

// Every line but the last drops the parts that have no point on its visible
// side; the last one cuts each part into the runs that lie on its visible
// side. A part kept whole shares the input's array and layout; cut parts are
// counted buffers. Parts is cleared first, and left empty when the storage
// ran out.
std::vector<PointBuffer>& ClipPolylineParts(HalfPlane& scratch, std::vector<PointBuffer>& parts,
                                            const PointBuffer& polyline,
                                            std::span<const Line> clipLines, double xr, double yr,
                                            PointStorage& storage);

// For polylines that carry one value byte per segment (values[k] belongs to
// the segment from point k to point k + 1): every line cuts, a line through
// the reference point is skipped, and values ends up holding the values of
// every part in part order, one fewer per part than it has points. Parts that
// a line cut are counted buffers; with no line cutting, the only part shares
// the input's array. Parts and values are left empty when the storage ran out.
std::vector<PointBuffer>& ClipPolylinePartsWithValues(HalfPlane& scratch,
                                                      std::vector<PointBuffer>& parts,
                                                      const PointBuffer& polyline,
                                                      std::span<const Line> clipLines, double xr,
                                                      double yr, std::vector<uint8_t>& values,
                                                      PointStorage& storage);
